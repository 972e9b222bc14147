#pragma once
// One line of the match's message feed: its text and the label that shows it.

#include <string>

#include "platform/Handle.h"
#include "platform/TextLabel.h"

namespace match {

class Message {
public:
    std::string text;
    platform::Handle<platform::TextLabel> content;
};

}  // namespace match
