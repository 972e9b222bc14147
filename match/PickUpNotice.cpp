/*
 * Recognises a key or item pick-up in a notice's wording, and strips words from such a text.
 */
#include "match/PickUpNotice.h"

#include "match/MatchEvents.h"

namespace match {

std::optional<PickUp> ReadPickUp(std::string_view notice) {
    const std::string_view marker = texts::kPickedUpMarker;
    // Searching from the end skips a marker that stands earlier, inside a player's name.
    const std::size_t at = notice.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view what = notice.substr(at + marker.size());
    for (PickUpKind kind : {PickUpKind::Key, PickUpKind::Item}) {
        for (const Colour& colour : kColours) {
            std::string phrase(colour.word);
            phrase += kind == PickUpKind::Key ? " key" : " item";
            if (what.find(phrase) != std::string_view::npos) return PickUp{kind, colour.number};
        }
    }
    return std::nullopt;
}

std::string RemoveEvery(std::string text, std::string_view word) {
    // An empty word is found at every position and erases nothing, so the loop below would not
    // end.
    if (word.empty()) return text;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) text.erase(at, word.size());
    return text;
}

}  // namespace match
