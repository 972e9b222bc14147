#pragma once
// Key and axis input of one peer, read by gameplay each frame.

#include <string_view>

namespace platform {

/// Key codes; letters are their lower-case character codes.
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Return = 13,
    Escape = 27,
    Space = 32,
    A = 'a', B = 'b', C = 'c', D = 'd', E = 'e', F = 'f', G = 'g', H = 'h', I = 'i', J = 'j',
    K = 'k', L = 'l', M = 'm', N = 'n', O = 'o', P = 'p', Q = 'q', R = 'r', S = 's', T = 't',
    U = 'u', V = 'v', W = 'w', X = 'x', Y = 'y', Z = 'z',
    LeftShift = 304,  ///< held to run
};

/// The key named `name` ("p", "P", "escape", "Escape", "space", "LeftShift"), or KeyCode::None.
KeyCode KeyCodeFromName(std::string_view name);

class InputDevice {
public:
    virtual ~InputDevice() = default;
    /// The key went down during this frame.
    virtual bool GetKeyDown(KeyCode key) const = 0;
    bool GetKeyDown(std::string_view name) const { return GetKeyDown(KeyCodeFromName(name)); }
    /// The key is held.
    virtual bool GetKey(KeyCode key) const = 0;
    /// An axis in [-1, 1]: "Horizontal", "Vertical", and the look axes "Mouse X", "Mouse Y".
    /// Unknown axes read 0.
    virtual float GetAxis(std::string_view axis) const = 0;
};

}  // namespace platform
