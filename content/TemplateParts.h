#pragma once
// Pieces the object templates share. Templates are built with their engine current.

#include <memory>
#include <string>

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
/// A networked character's body: its tag and layer, a network view, a kinematic rigid body that
/// stays upright, and the character capsule. Returns the capsule.
platform::CapsuleCollider& CharacterBody(platform::SceneObject& root, const char* tag, const char* layer);

}  // namespace content
