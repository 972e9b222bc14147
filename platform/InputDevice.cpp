/*
 * Matches key names regardless of case by lower-casing them first; unrecognised or empty names
 * give KeyCode::None.
 */
#include "platform/InputDevice.h"

#include <cctype>
#include <string>

namespace platform {

KeyCode KeyCodeFromName(std::string_view name) {
    std::string lower;
    // The unsigned char cast matters: std::tolower is undefined for negative values other than
    // EOF.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "P" becomes 'p', which is KeyCode::P.
    if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') return static_cast<KeyCode>(lower[0]);
    if (lower == "escape") return KeyCode::Escape;
    if (lower == "space") return KeyCode::Space;
    if (lower == "return" || lower == "enter") return KeyCode::Return;
    if (lower == "backspace") return KeyCode::Backspace;
    if (lower == "leftshift") return KeyCode::LeftShift;
    return KeyCode::None;
}

}  // namespace platform
