#pragma once
// A touch area on screen that relays pointer presses, drags and releases to its listeners.

#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

struct PointerEvent {
    int pointerId = 0;
    float x = 0, y = 0;            ///< screen position in pixels
    float deltaX = 0, deltaY = 0;  ///< movement since the previous event of this pointer
};

class PointerArea : public Component {
public:
    using Listener = std::function<void(const PointerEvent&)>;
    void OnPointerDown(Listener l) { down_.push_back(std::move(l)); }
    void OnDrag(Listener l) { drag_.push_back(std::move(l)); }
    void OnPointerUp(Listener l) { up_.push_back(std::move(l)); }

    /// Input drivers and tests feed touches in here; ignored while the area is not active.
    void PointerDown(const PointerEvent& e) { Relay(down_, e); }
    void Drag(const PointerEvent& e) { Relay(drag_, e); }
    void PointerUp(const PointerEvent& e) { Relay(up_, e); }

private:
    void Relay(const std::vector<Listener>& listeners, const PointerEvent& e) {
        if (!IsActiveAndEnabled()) return;
        for (const auto& l : listeners) l(e);
    }
    std::vector<Listener> down_, drag_, up_;
};

}  // namespace platform
