#pragma once
// The game's rich text ("<color=#FF0000>name</color> has been captured") for a terminal.

#include <string>
#include <string_view>

namespace app {

/// With `colour`, <color=#RRGGBB> tags become 24-bit terminal colours and </color> restores the
/// previous colour; other tags are dropped. Without it, every tag is dropped. Control characters
/// are always dropped.
std::string RichTextForTerminal(std::string_view text, bool colour);

}  // namespace app
