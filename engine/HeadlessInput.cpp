#include "engine/HeadlessInput.h"

#include <algorithm>

namespace engine {

float HeadlessInput::GetAxis(std::string_view axis) const {
    auto it = axes_.find(axis);
    return it == axes_.end() ? 0.0f : it->second;
}

void HeadlessInput::SetAxis(const std::string& axis, float value) {
    axes_[axis] = std::clamp(value, -1.0f, 1.0f);
}

void HeadlessInput::BeginFrame() {
    down_ = std::move(queued_);
    queued_.clear();
    held_.insert(heldQueued_.begin(), heldQueued_.end());
    heldQueued_.clear();
}

}  // namespace engine
