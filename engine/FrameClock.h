#pragma once
// The clock of one engine: advanced by the engine at the start of each frame.

#include "platform/GameClock.h"

namespace engine {

/// Frame times are floats, and a float's seconds are a hair off the seconds they stand for
/// (0.02f is below 0.02: five frames of a clock at 50 a second come to 0.0999999978 s). A wait or
/// a turn whose end is this close ahead counts as reached, so that it ends in the frame that
/// should end it, not in the next.
constexpr double kFrameTimeSlack = 1e-5;

class FrameClock : public platform::GameClock {
public:
    float DeltaTime() const override { return inPhysicsStep_ ? fixedDelta_ : delta_ * scale_; }
    float UnscaledDeltaTime() const override { return delta_; }
    double Time() const override { return time_; }
    double RealTime() const override { return realTime_; }
    float TimeScale() const override { return scale_; }
    void SetTimeScale(float scale) override { scale_ = scale < 0 ? 0 : scale; }
    float FixedDeltaTime() const override { return fixedDelta_; }
    std::int64_t FrameCount() const override { return frame_; }
    int TargetFrameRate() const override { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) override { targetFrameRate_ = fps > 0 ? fps : 60; }

    /// Begins a frame of `seconds` (real, unscaled).
    void BeginFrame(float seconds) {
        delta_ = seconds;
        ++frame_;
        time_ += static_cast<double>(seconds) * scale_;
        realTime_ += seconds;
    }
    /// While set, DeltaTime answers the fixed step, as physics-step hooks expect.
    void SetInPhysicsStep(bool inStep) { inPhysicsStep_ = inStep; }

private:
    float delta_ = 0;
    float scale_ = 1;
    float fixedDelta_ = 0.02f;
    double time_ = 0;
    double realTime_ = 0;
    std::int64_t frame_ = 0;
    int targetFrameRate_ = 60;
    bool inPhysicsStep_ = false;
};

}  // namespace engine
