#pragma once
// What draws an object's body. State only: the body shows while the renderer is enabled and its
// object active; a view that shows the scene draws it. Which copies act: each peer's own
// (nothing is networked).

#include "platform/Component.h"

namespace platform {

class Renderer : public Component {
public:
    /// The body shows now.
    bool IsVisible() const { return IsActiveAndEnabled(); }
};

}  // namespace platform
