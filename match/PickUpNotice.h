#pragma once
// Reading the survivor side's pick-ups from the text of a top notice. A pick-up notice is
// "<color=#FF0000>" + name + "</color> has picked up " + colour + " key" (or " item"); only
// the part after the last "</color> has picked up " is read, so a player whose name holds a
// phrase like "Blue key" does not mark that key.

#include <optional>
#include <string>
#include <string_view>

#include "match/Colours.h"

namespace match {

enum class PickUpKind { Key, Item };

struct PickUp {
    PickUpKind kind;
    int colour;  ///< 1 Blue, 2 Red, 3 Green
};

/// The key the notice reports (tested Blue, Red, Green, the first match winning), else the item
/// (same order), else nothing. Tests are case-sensitive substring tests on the part read.
std::optional<PickUp> ReadPickUp(std::string_view notice);

/// `text` with every occurrence of `word` removed.
std::string RemoveEvery(std::string text, std::string_view word);

}  // namespace match
