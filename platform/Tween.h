#pragma once
// The tween service of one object: turns the object smoothly over game time. Which copies act:
// the peer that asks, on its own copy (a networked change asks on every peer). Turns run while
// the component is enabled and its object active; when the object is destroyed first, they end
// without calling back. Implemented by the engine: AddComponent<Tween>().

#include <functional>

#include "platform/Component.h"

namespace platform {

class Tween : public Component {
public:
    /// Turns the object about its own up axis by `degrees` (positive: clockwise seen from
    /// above) at an even rate over `seconds` of game time, then calls `onComplete` (may be
    /// empty) once. Turns running at the same time add up. Degrees or seconds that are not
    /// finite are refused with an error line, and nothing is called; 0 seconds or less turn at
    /// the next frame.
    virtual void RotateAroundLocalUp(float degrees, float seconds, std::function<void()> onComplete = {}) = 0;
    /// Turns not yet complete.
    virtual int Running() const = 0;
};

}  // namespace platform
