#pragma once
// Helpers on an object's place in the hierarchy, for UI containers such as the lobby's room
// list.

#include "platform/SceneObject.h"

namespace world {

struct ExtTransform {
    /// Destroys every child of `t` (with its own descendants). With `destroyimmediate` they are
    /// gone at once: out of `t`'s children, out of every lookup, given no further hook, so the
    /// container can be refilled in the same frame. Otherwise they stay listed under `t` until
    /// the end of the frame. Either way the engine frees them at the frame's end, after the
    /// hooks running now have finished. Uses the current peer's scene.
    static void DestroyChildren(platform::SceneObject& t, bool destroyimmediate);
};

}  // namespace world
