/*
 * Answers from the object's hierarchy state alone; the touch point plays no part.
 */
#include "world/IgnoreUiRaycastWhenInactive.h"

#include "platform/SceneObject.h"

namespace world {

bool IgnoreUiRaycastWhenInactive::IsRaycastLocationValid(float /*x*/, float /*y*/) const {
    return Object().ActiveInHierarchy();
}

}  // namespace world
