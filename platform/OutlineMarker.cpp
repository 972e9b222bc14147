/*
 * Looks up the main camera and its renderers afresh on each query, so no cached state can go
 * stale.
 */
#include "platform/OutlineMarker.h"

#include "platform/Camera.h"
#include "platform/OutlineRenderer.h"
#include "platform/SceneDirectory.h"

namespace platform {

bool OutlineMarker::IsDrawn() const {
    if (!IsActiveAndEnabled()) return false;
    Camera* camera = Scenes().MainCamera().Get();
    if (!camera) return false;
    // A disabled renderer doesn't end the search; a later one may be enabled.
    for (const auto& renderer : camera->Object().GetComponents<OutlineRenderer>())
        if (renderer->IsActiveAndEnabled()) return true;
    return false;
}

}  // namespace platform
