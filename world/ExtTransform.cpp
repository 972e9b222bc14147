#include "world/ExtTransform.h"

#include "platform/Engine.h"
#include "platform/SceneDirectory.h"

namespace world {

void ExtTransform::DestroyChildren(platform::SceneObject& t, bool destroyimmediate) {
    auto& scenes = platform::CurrentEngine().Scenes();
    // Children() is a copy, so taking children out of `t` below does not skip any.
    for (const auto& handle : t.Children()) {
        platform::SceneObject* child = handle.Get();
        if (!child) continue;
        scenes.Destroy(*child);
        if (destroyimmediate) child->SetParent({}, true);
    }
}

}  // namespace world
