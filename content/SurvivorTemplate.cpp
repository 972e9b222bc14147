/*
 * Assembles the human survivor: the shared body, movement and synchronising, the warning sound,
 * then the child objects, then the behaviours wired to the label and the progress bar.
 * AddThrowParts runs last and reuses the Animator added here. The handles returned let a caller
 * hang more parts on the same character.
 */
#include "content/SurvivorTemplate.h"

#include <memory>

#include "content/ThrowParts.h"
#include "content/TemplateParts.h"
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

/// World units above the feet where the name label floats.
constexpr float kLabelHeight = 2.4f;
/// Seconds of the enemy-near warning's clip.
constexpr float kWarningClipSeconds = 2.0f;

}  // namespace

SurvivorParts BuildSurvivor(SceneObject& character) {
    CharacterBody(character, "Player", "Player");
    character.AddComponent<platform::LocomotionController>();
    character.AddComponent<platform::TransformSync>();
    character.AddComponent<platform::Animator>();
    auto& warning = character.AddComponent<platform::AudioSource>();
    warning.SetClip(std::make_shared<platform::AudioClip>(platform::AudioClip{"enemy near", kWarningClipSeconds}));
    warning.SetLoop(true);  // the warning goes on until no enemy is near

    SurvivorParts parts;
    parts.character = Handle<SceneObject>(&character);
    parts.body = ChildOf(character, "Body");
    parts.body->AddComponent<platform::Renderer>();
    parts.nameLabel = ChildOf(character, "NameLabel", {0, kLabelHeight, 0});
    auto& label = parts.nameLabel->AddComponent<platform::TextLabel>();
    parts.nameLabel->AddComponent<world::BillBoard>();
    parts.hud = ChildOf(character, "Hud");
    auto bar = ChildOf(*parts.hud, "ProgressBar");
    auto& progress = bar->AddComponent<platform::Image>();
    // The bar starts empty as well as inactive, so it does not flash a full fill when it is first
    // shown.
    progress.SetFillAmount(0);
    bar->SetActive(false);

    auto& manager = character.AddComponent<survivor::PlayerManager>();
    manager.text = Handle<platform::TextLabel>(&label);
    auto& health = character.AddComponent<survivor::PlayerHealth>();
    health.isAI = false;
    auto& hands = character.AddComponent<survivor::PickUpManager>();
    hands.progressbar = Handle<platform::Image>(&progress);
    // This must follow the Animator above. Called earlier, AddThrowParts would find none and add
    // its own, and the AddComponent above would then ask for a second, leaving the throw clips on
    // the first.
    AddThrowParts(character);
    return parts;
}

}  // namespace content
