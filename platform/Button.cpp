#include "platform/Button.h"

namespace platform {

bool Button::Click() {
    if (!interactable_ || !IsActiveAndEnabled()) return false;
    // A handler may add or clear handlers; run the ones present at the press.
    auto handlers = handlers_;
    for (const auto& h : handlers) h();
    return true;
}

}  // namespace platform
