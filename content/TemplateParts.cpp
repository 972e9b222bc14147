/*
 * Holds the building steps that several templates can share: a sound clip, a bot's gait, a child
 * object and a networked character's body. ChildOf and CharacterBody reach the scenes and the
 * layer table through the current engine, while Clip and BotGait only build values.
 */
#include "content/TemplateParts.h"

#include "bots/ThirdPersonCharacter.h"
#include "platform/Engine.h"
#include "platform/NetworkView.h"
#include "platform/RigidBody.h"

namespace content {

std::shared_ptr<const platform::AudioClip> Clip(std::string name, float seconds) {
    return std::make_shared<const platform::AudioClip>(platform::AudioClip{std::move(name), seconds});
}

platform::LocomotionCycle BotGait(float walkCycle, float walkSpeed, float runCycle, float runSpeed) {
    using platform::AnimationEvent;
    // Footfalls are fractions of the clip, so they move with its length: a 0.7 s run steps at
    // 0.175 s and 0.525 s, half a cycle apart.
    auto cycle = [](const char* name, float seconds) {
        return platform::AnimationClip{name, seconds, 0,
                                       {{seconds * 0.25f, AnimationEvent::PlayFootStepAudio},
                                        {seconds * 0.75f, AnimationEvent::PlayFootStepAudio}}};
    };
    platform::LocomotionCycle gait;
    gait.forwardParameter = bots::ThirdPersonCharacter::ForwardId;
    gait.speedParameter = bots::ThirdPersonCharacter::SpeedId;
    gait.walk = cycle("Walk", walkCycle);
    gait.walkSpeed = walkSpeed;
    gait.run = cycle("Run", runCycle);
    gait.runSpeed = runSpeed;
    return gait;
}

platform::Handle<platform::SceneObject> ChildOf(platform::SceneObject& parent, const char* name,
                                                platform::Vec3 localPosition) {
    platform::Handle<platform::SceneObject> child = platform::CurrentEngine().Scenes().CreateObject(name);
    child->SetParent(platform::Handle<platform::SceneObject>(&parent), false);
    child->SetLocalPosition(localPosition);
    return child;
}

platform::CapsuleCollider& CharacterBody(platform::SceneObject& root, const char* tag, const char* layer) {
    root.SetTag(tag);
    root.SetLayer(platform::CurrentEngine().Physics().LayerIndex(layer));
    root.AddComponent<platform::NetworkView>();
    auto& body = root.AddComponent<platform::RigidBody>();
    // A kinematic body is not moved by forces or gravity, which leaves its motion to the code that
    // walks the character.
    body.SetKinematic(true);
    body.SetFreezeRotation(true);
    auto& capsule = root.AddComponent<platform::CapsuleCollider>();
    capsule.SetHeight(kCharacterHeight);
    capsule.SetRadius(kCharacterRadius);
    // Raised by half the height: the centre is at y = 1 and the capsule spans y = 0 to 2, with its
    // feet at the object's position.
    capsule.SetCenter({0, kCharacterHeight / 2, 0});
    return capsule;
}

}  // namespace content
