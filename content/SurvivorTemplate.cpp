#include "content/SurvivorTemplate.h"

#include <memory>

#include "content/ThrowParts.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/LocomotionController.h"
#include "platform/NetworkView.h"
#include "platform/Renderer.h"
#include "platform/RigidBody.h"
#include "platform/TextLabel.h"
#include "platform/TransformSync.h"
#include "survivor/PickUpManager.h"
#include "survivor/PlayerHealth.h"
#include "survivor/PlayerManager.h"
#include "world/BillBoard.h"

namespace content {

namespace {
using platform::Handle;
using platform::SceneObject;

// The character is an upright capsule 2 units tall, radius 0.5, standing on its position.
constexpr float kHeight = 2.0f;
constexpr float kRadius = 0.5f;
/// World units above the feet where the name label floats.
constexpr float kLabelHeight = 2.4f;
/// Seconds of the enemy-near warning's clip.
constexpr float kWarningClipSeconds = 2.0f;

Handle<SceneObject> Child(SceneObject& parent, const char* name, platform::Vec3 localPosition = {}) {
    Handle<SceneObject> child = platform::CurrentEngine().Scenes().CreateObject(name);
    child->SetParent(Handle<SceneObject>(&parent), false);
    child->SetLocalPosition(localPosition);
    return child;
}
}  // namespace

SurvivorParts BuildSurvivor(SceneObject& character) {
    auto& engine = platform::CurrentEngine();
    character.SetTag("Player");
    character.SetLayer(engine.Physics().LayerIndex("Player"));

    character.AddComponent<platform::NetworkView>();
    auto& body = character.AddComponent<platform::RigidBody>();
    body.SetKinematic(true);
    body.SetFreezeRotation(true);
    auto& capsule = character.AddComponent<platform::CapsuleCollider>();
    capsule.SetHeight(kHeight);
    capsule.SetRadius(kRadius);
    capsule.SetCenter({0, kHeight / 2, 0});
    character.AddComponent<platform::LocomotionController>();
    character.AddComponent<platform::TransformSync>();
    character.AddComponent<platform::Animator>();
    auto& warning = character.AddComponent<platform::AudioSource>();
    warning.SetClip(std::make_shared<platform::AudioClip>(platform::AudioClip{"enemy near", kWarningClipSeconds}));
    warning.SetLoop(true);  // the warning goes on until no enemy is near

    SurvivorParts parts;
    parts.character = Handle<SceneObject>(&character);
    parts.body = Child(character, "Body");
    parts.body->AddComponent<platform::Renderer>();
    parts.nameLabel = Child(character, "NameLabel", {0, kLabelHeight, 0});
    auto& label = parts.nameLabel->AddComponent<platform::TextLabel>();
    parts.nameLabel->AddComponent<world::BillBoard>();
    parts.hud = Child(character, "Hud");
    auto bar = Child(*parts.hud, "ProgressBar");
    auto& progress = bar->AddComponent<platform::Image>();
    progress.SetFillAmount(0);
    bar->SetActive(false);

    auto& manager = character.AddComponent<survivor::PlayerManager>();
    manager.text = Handle<platform::TextLabel>(&label);
    auto& health = character.AddComponent<survivor::PlayerHealth>();
    health.isAI = false;
    auto& hands = character.AddComponent<survivor::PickUpManager>();
    hands.progressbar = Handle<platform::Image>(&progress);
    AddThrowParts(character);
    return parts;
}

}  // namespace content
