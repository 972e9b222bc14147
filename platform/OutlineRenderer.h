#pragma once
// The outline effect's renderer: on the main camera, it draws the outlines of the marked objects
// while it is enabled. State only; a view that shows the scene draws it. Which copies act: each
// peer's own (nothing is networked).

#include "platform/Component.h"

namespace platform {

class OutlineRenderer : public Component {};

}  // namespace platform
