#pragma once
// Paces the frames of one or several engines by the wall clock at their target frame rate, for
// play: a frame runs when its time has come, and the runner sleeps in between. A frame that
// runs late is not made up for with extra frames; the next frame is just longer.

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "engine/Engine.h"

namespace engine {

class RealtimeRunner {
public:
    void Add(Engine& engine) { engines_.push_back(&engine); }
    /// Called with the seconds since Run began, before every frame.
    void OnTime(std::function<void(double now)> listener) { listeners_.push_back(std::move(listener)); }
    /// Runs until every engine has asked to quit, `Stop` is called, or `limitSeconds` pass
    /// (0: no limit).
    void Run(double limitSeconds = 0);
    /// May be called from another thread or a signal handler.
    void Stop() { stop_ = true; }

private:
    std::vector<Engine*> engines_;
    std::vector<std::function<void(double)>> listeners_;
    std::atomic<bool> stop_{false};
};

}  // namespace engine
