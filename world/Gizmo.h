#pragma once
// A marker for scene editing: a wire sphere at its object's position. It does nothing in the
// game; a view that draws editing markers asks it for its sphere.
//
// Which copies act: none in the game.

#include "platform/Colour.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace world {

class Gizmo : public platform::Component {
public:
    float gizmoSize = 0.75f;                 ///< radius, world units
    platform::Colour gizmoColor{1, 1, 0, 1};  ///< yellow

    struct WireSphere {
        platform::Vec3 centre;
        float radius = 0;
        platform::Colour colour;
    };
    /// What an editing view draws for this marker.
    WireSphere EditorMarker() const;
};

}  // namespace world
