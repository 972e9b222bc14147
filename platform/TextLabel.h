#pragma once
// A text label on screen. Text may carry rich-text colour tags ("<color=#FF0000>...</color>").

#include <string>

#include "platform/Component.h"

namespace platform {

class TextLabel : public Component {
public:
    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

}  // namespace platform
