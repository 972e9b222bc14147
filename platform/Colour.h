#pragma once

namespace platform {

/// An RGBA colour, each channel in [0, 1].
struct Colour {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Colour&) const = default;
};

}  // namespace platform
