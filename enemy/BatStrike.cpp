/*
 * Settles what a contact does to an armed bat, reporting a used-up swing through the caller's
 * flag.
 */
#include "enemy/BatStrike.h"

#include "platform/SceneObject.h"
#include "survivor/ITakeDamage.h"

namespace enemy {

void StrikeWithBat(bool& armed, platform::Collider& other, platform::AudioSource* hitSound) {
    if (!armed) return;
    auto target = other.Object().GetComponent<survivor::ITakeDamage>();
    if (other.IsTrigger() && !target) return;
    if (hitSound) hitSound->Play();
    // Cleared before the damage call, so a contact raised from inside TakeDamage would find the
    // bat disarmed.
    armed = false;
    if (auto* hit = target.Get()) hit->TakeDamage();
}

}  // namespace enemy
