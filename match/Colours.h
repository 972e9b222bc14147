#pragma once
// The three colours shared by keys, items and doors, in one table: the number, the word that
// pick-up notices carry and the markup the key list shows. Colour numbers are 1 Blue, 2 Red,
// 3 Green.

#include <array>
#include <string_view>

namespace match {

struct Colour {
    int number;
    std::string_view word;    ///< as notices carry it: "Blue"
    std::string_view markup;  ///< as the key list shows it: the word in its colour
};

inline constexpr std::array<Colour, 3> kColours = {{
    {1, "Blue", "<color=#0000FF>Blue</color>"},
    {2, "Red", "<color=#FF0000>Red</color>"},
    {3, "Green", "<color=#00ff00>Green</color>"},
}};

/// "Blue", "Red" or "Green" for 1, 2, 3; "" for any other number.
constexpr std::string_view ColourWord(int colour) {
    return colour >= 1 && colour <= 3 ? kColours[colour - 1].word : std::string_view{};
}
/// The coloured word for 1, 2, 3; "" for any other number.
constexpr std::string_view ColourMarkup(int colour) {
    return colour >= 1 && colour <= 3 ? kColours[colour - 1].markup : std::string_view{};
}

}  // namespace match
