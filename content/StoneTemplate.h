#pragma once
// The thrown stone: a small ball tagged "Stone" that flies under gravity, a trigger sphere that
// reports what it touches (it passes through what it does not stop at, and pushes nothing),
// and ThrowHitManager. It is a local object, never networked: every peer flies its own. It lies
// on "Ignore Raycast" so that no sight line or look ray stops on a stone in flight.

#include "platform/SceneObject.h"

namespace content {

namespace templates {
inline constexpr const char* kStone = "Stone";
}  // namespace templates

inline constexpr float kStoneRadius = 0.15f;  ///< world units
inline constexpr float kStoneMass = 0.5f;     ///< kilograms

/// Builds the stone on `root`.
void BuildStone(platform::SceneObject& root);

}  // namespace content
