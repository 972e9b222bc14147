#pragma once
// The engine's tween service (platform/Tween.h): the object's turns advance on every frame by
// the frame's game time.

#include <functional>
#include <vector>

#include "platform/Tween.h"

namespace engine {

class TweenImpl final : public platform::Tween {
public:
    void RotateAroundLocalUp(float degrees, float seconds, std::function<void()> onComplete) override;
    int Running() const override { return static_cast<int>(turns_.size()); }

protected:
    void OnFrame() override;
    void OnDestroy() override { turns_.clear(); }

private:
    struct Turn {
        float degrees = 0;
        float seconds = 0;
        double elapsed = 0;
        float turned = 0;  ///< degrees so far
        std::function<void()> onComplete;
    };
    std::vector<Turn> turns_;
};

}  // namespace engine
