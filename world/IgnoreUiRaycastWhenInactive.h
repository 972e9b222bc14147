#pragma once
// A touch-hit filter for a UI element: a touch hits the element only while the element's object
// is active in the scene hierarchy, so hidden elements never swallow touches.
//
// Which copies act: every peer's, for its own screen.

#include "platform/Component.h"

namespace world {

class IgnoreUiRaycastWhenInactive : public platform::Component {
public:
    /// Whether a touch at this screen point (pixels) may hit the element.
    bool IsRaycastLocationValid(float x, float y) const;
};

}  // namespace world
