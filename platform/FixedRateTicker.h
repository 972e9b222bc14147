#pragma once
// Calls a callback at a fixed rate from frame times: advanced by the frame's duration every frame,
// it starts due (the first call comes with the first advance) and then calls once for every whole
// step accumulated, several times after a long frame.

#include <functional>

namespace platform {

class FixedRateTicker {
public:
    using Callback = std::function<void(float step)>;

    FixedRateTicker() = default;
    /// `step` in seconds, greater than 0; the callback receives the step.
    FixedRateTicker(float step, Callback callback)
        : step_(step), accumulated_(step), callback_(std::move(callback)) {}

    /// Adds `frameSeconds` and makes the calls now due.
    void Advance(float frameSeconds) {
        if (step_ <= 0 || !callback_) return;
        accumulated_ += frameSeconds;
        while (accumulated_ >= step_) {
            accumulated_ -= step_;
            callback_(step_);
        }
    }
    float Step() const { return step_; }

private:
    float step_ = 0;
    float accumulated_ = 0;
    Callback callback_;
};

}  // namespace platform
