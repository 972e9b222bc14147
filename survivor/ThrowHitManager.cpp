/*
 * Destroys the stone it sits on through two independent paths, a timer armed at start and a touch
 * that passes two filters.
 */
#include "survivor/ThrowHitManager.h"

#include "platform/Collider.h"
#include "platform/SceneDirectory.h"
#include "platform/SceneObject.h"

namespace survivor {

void ThrowHitManager::OnStart() {
    Invoke([this] { Scenes().Destroy(Object()); }, kLifeSeconds);
}

void ThrowHitManager::OnTriggerEnter(platform::Collider& other) {
    // Returns before the tags are read, so a trigger never stops the stone, whatever its tag.
    if (other.IsTrigger()) return;
    const platform::SceneObject& touched = other.Object();
    if (touched.CompareTag("Player") || touched.CompareTag("Enemy")) return;
    Scenes().Destroy(Object());
}

}  // namespace survivor
