#pragma once
// A button: click handlers run when it is clicked while interactable and active.

#include <functional>
#include <vector>

#include "platform/Component.h"

namespace platform {

class Button : public Component {
public:
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    void AddClickHandler(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }
    void ClearClickHandlers() { handlers_.clear(); }
    /// A press by the player (or a test): runs the handlers in order; false when the button
    /// could not be pressed.
    bool Click();

private:
    bool interactable_ = true;
    std::vector<std::function<void()>> handlers_;
};

}  // namespace platform
