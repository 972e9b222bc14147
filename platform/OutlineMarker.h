#pragma once
// The outline effect's marker: an object carrying an enabled marker is outlined by the main
// camera's enabled OutlineRenderer. State only; a view that shows the scene draws it. Which
// copies act: each peer's own (nothing is networked).

#include "platform/Component.h"

namespace platform {

class OutlineMarker : public Component {
public:
    /// The outline shows now: this marker is enabled on an active object, and the main camera
    /// carries an OutlineRenderer that is enabled too.
    bool IsDrawn() const;
};

}  // namespace platform
