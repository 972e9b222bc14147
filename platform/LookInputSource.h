#pragma once
// What the locomotion controller reads, in touch look mode, from the look pad: the component on
// the first scene object tagged "TouchPad" that implements this. The look pad itself is
// gameplay.

#include "platform/Component.h"

namespace platform {

/// A movement across the screen, in pixels (x to the right, y up).
struct ScreenDelta {
    float x = 0, y = 0;
};

class LookInputSource : public Component {
public:
    /// About how far the finger moved over the pad during the current frame; zero while it
    /// does not drag.
    virtual ScreenDelta LookInput() const = 0;
};

}  // namespace platform
