/*
 * Turns a new object into the thrown stone, adding the body and trigger sphere before the hit
 * handler.
 */
#include "content/StoneTemplate.h"

#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/RigidBody.h"
#include "survivor/ThrowHitManager.h"

namespace content {

void BuildStone(platform::SceneObject& root) {
    root.SetTag("Stone");
    // The layer is looked up by name, so an engine must be current.
    root.SetLayer(platform::CurrentEngine().Physics().LayerIndex("Ignore Raycast"));
    auto& body = root.AddComponent<platform::RigidBody>();
    body.SetMass(kStoneMass);
    auto& ball = root.AddComponent<platform::SphereCollider>();
    ball.SetRadius(kStoneRadius);
    ball.SetTrigger(true);
    root.AddComponent<survivor::ThrowHitManager>();
}

}  // namespace content
