#include "engine/TweenImpl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/FrameClock.h"
#include "platform/GameClock.h"
#include "platform/Logger.h"
#include "platform/SceneObject.h"

namespace engine {

void TweenImpl::RotateAroundLocalUp(float degrees, float seconds, std::function<void()> onComplete) {
    if (!std::isfinite(degrees) || !std::isfinite(seconds)) {
        Log().Error("a turn of " + std::to_string(degrees) + " degrees over " + std::to_string(seconds) +
                    " seconds on " + Object().Name() + " was refused: both must be finite");
        return;
    }
    turns_.push_back({degrees, seconds, 0, 0, std::move(onComplete)});
}

void TweenImpl::OnFrame() {
    if (turns_.empty()) return;
    // Destroyed this frame: the object goes at the frame's end, and its turns with it, unfinished.
    if (Object().IsDestroyed()) {
        turns_.clear();
        return;
    }
    const double seconds = Clock().DeltaTime();
    std::vector<std::function<void()>> completed;
    for (auto it = turns_.begin(); it != turns_.end();) {
        it->elapsed += seconds;
        const bool done = it->elapsed >= static_cast<double>(it->seconds) - kFrameTimeSlack;
        const float target = done ? it->degrees : it->degrees * static_cast<float>(it->elapsed / it->seconds);
        // Each turn adds its own step, so turns running together add up.
        Object().SetLocalRotation(Object().LocalRotation() * platform::Quat::AngleAxis(target - it->turned, platform::Vec3::Up()));
        it->turned = target;
        if (!done) {
            ++it;
            continue;
        }
        completed.push_back(std::move(it->onComplete));
        it = turns_.erase(it);
    }
    // Called after the pass, so a callback may start new turns.
    for (auto& callback : completed)
        if (callback) callback();
}

}  // namespace engine
