#pragma once
// The human survivor's character, built from components: a networked, capsule-shaped character
// on the layer "Player" tagged "Player", moved by the locomotion controller and shown to the
// other peers by the transform synchroniser, with its name label, its interaction progress bar,
// the enemy warning's audio source, its animation state, its body's renderer, and the survivor's
// behaviour (PlayerManager, PlayerHealth in human mode, PickUpManager).
//
// The build returns the parts further behaviour hangs on, so that later additions (the throw
// controls, the crosshair, stones, footsteps) join the same template by a function of their own:
//
//   catalog.AddTemplate(templates::kSurvivor, [](SceneObject& o) { AddThrow(BuildSurvivor(o)); });

#include "platform/Handle.h"
#include "platform/SceneObject.h"

namespace content {

struct SurvivorParts {
    platform::Handle<platform::SceneObject> character;
    /// The character's own screen space: the progress bar lives here, and so can other controls.
    platform::Handle<platform::SceneObject> hud;
    /// The name label's object, above the character.
    platform::Handle<platform::SceneObject> nameLabel;
    /// The body's visible mesh, hidden and shown by a capture.
    platform::Handle<platform::SceneObject> body;
};

/// Builds the survivor character on `character` (a new object being made from the template).
SurvivorParts BuildSurvivor(platform::SceneObject& character);

}  // namespace content
