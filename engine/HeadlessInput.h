#pragma once
// Input fed by a driver (a test, a bot harness, the browser view): a key pressed now counts as
// "down" during the next frame.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InputDevice.h"

namespace engine {

class HeadlessInput : public platform::InputDevice {
public:
    bool GetKeyDown(platform::KeyCode key) const override { return down_.count(key) != 0; }
    bool GetKey(platform::KeyCode key) const override { return held_.count(key) != 0; }
    float GetAxis(std::string_view axis) const override;

    /// The key goes down (and up again) in the next frame.
    void Press(platform::KeyCode key) { queued_.insert(key); }
    /// The key goes down in the next frame and stays held until Release.
    void Hold(platform::KeyCode key) {
        queued_.insert(key);
        heldQueued_.insert(key);
    }
    void Release(platform::KeyCode key) {
        held_.erase(key);
        heldQueued_.erase(key);
    }
    /// Sets an axis until changed; clamped to [-1, 1].
    void SetAxis(const std::string& axis, float value);

    /// Called by the engine as a frame begins and ends.
    void BeginFrame();
    void EndFrame() { down_.clear(); }

private:
    std::set<platform::KeyCode> queued_, heldQueued_, down_, held_;
    struct Axis {
        std::string name;
        float value;
    };
    /// A handful of axes, asked for by every moving character each frame: a short list is
    /// searched faster than a tree of names.
    std::vector<Axis> axes_;
};

}  // namespace engine
