#pragma once
// Frame time, game time and real time of one peer. Seconds throughout.

#include <cstdint>

namespace platform {

class GameClock {
public:
    virtual ~GameClock() = default;
    /// Scaled duration of the current frame; inside physics-step hooks, the fixed step.
    virtual float DeltaTime() const = 0;
    /// Duration of the current frame, not scaled.
    virtual float UnscaledDeltaTime() const = 0;
    /// Scaled game time since the engine started.
    virtual double Time() const = 0;
    /// Unscaled time since the engine started.
    virtual double RealTime() const = 0;
    virtual float TimeScale() const = 0;
    /// 1 is normal speed, 0 stops game time (real time goes on).
    virtual void SetTimeScale(float scale) = 0;
    /// The physics step, 0.02 s.
    virtual float FixedDeltaTime() const = 0;
    /// Frames begun since the engine started; the first frame is 1.
    virtual std::int64_t FrameCount() const = 0;
    /// Frames per second the runners aim at; 60 unless set.
    virtual int TargetFrameRate() const = 0;
    virtual void SetTargetFrameRate(int framesPerSecond) = 0;
};

}  // namespace platform
