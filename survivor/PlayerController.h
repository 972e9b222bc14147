#pragma once
// Rolls the rigid body of its object from the move axes: a torque of (Horizontal, 0, Vertical)
// × Speed × the frame time, as a continuous force, every frame. Stand-alone and not networked:
// it acts on whichever peer's copy it sits on, and no other component refers to it.

#include "platform/Component.h"

namespace survivor {

class PlayerController : public platform::Component {
public:
    /// Torque per unit of axis input, in newton metres per second of frame time.
    float Speed = 0;

protected:
    void OnFrame() override;
};

}  // namespace survivor
