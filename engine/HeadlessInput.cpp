#include "engine/HeadlessInput.h"

#include <algorithm>

namespace engine {

float HeadlessInput::GetAxis(std::string_view axis) const {
    for (const Axis& a : axes_)
        if (std::string_view(a.name) == axis) return a.value;
    return 0.0f;
}

void HeadlessInput::SetAxis(const std::string& axis, float value) {
    value = std::clamp(value, -1.0f, 1.0f);
    for (Axis& a : axes_) {
        if (a.name == axis) {
            a.value = value;
            return;
        }
    }
    axes_.push_back({axis, value});
}

void HeadlessInput::BeginFrame() {
    // Most frames have no key pressed or held since the last one: nothing to move.
    if (queued_.empty() && heldQueued_.empty()) {
        down_.clear();
        return;
    }
    down_ = std::move(queued_);
    queued_.clear();
    held_.insert(heldQueued_.begin(), heldQueued_.end());
    heldQueued_.clear();
}

}  // namespace engine
