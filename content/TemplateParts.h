#pragma once
// Pieces the object templates share. Templates are built with their engine current.

#include <memory>
#include <string>

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/SceneObject.h"

namespace content {

/// Every character is an upright capsule this tall and wide, standing on its position (units).
inline constexpr float kCharacterHeight = 2.0f;
inline constexpr float kCharacterRadius = 0.5f;

/// A sound of `seconds`.
std::shared_ptr<const platform::AudioClip> Clip(std::string name, float seconds);
/// A new object named `name` under `parent`, at `localPosition` in the parent's frame.
platform::Handle<platform::SceneObject> ChildOf(platform::SceneObject& parent, const char* name,
                                                platform::Vec3 localPosition = {});
/// A bot's walk-run cycle, read from its animation driver's "Forward" and "Speed": clips "Walk"
/// and "Run", one cycle each of `walkCycle` / `runCycle` seconds at `walkSpeed` / `runSpeed`
/// units per second, each with a footfall (PlayFootStepAudio) at a quarter and three quarters.
platform::LocomotionCycle BotGait(float walkCycle, float walkSpeed, float runCycle, float runSpeed);
/// A networked character's body: its tag and layer, a network view, a kinematic rigid body that
/// stays upright, and the character capsule. Returns the capsule.
platform::CapsuleCollider& CharacterBody(platform::SceneObject& root, const char* tag, const char* layer);

}  // namespace content
