#pragma once
// The player's name as the start screen takes it: UTF-8 text, counted in characters (code
// points), cut to the stored length without splitting a character, and checked as it will be
// stored.

#include <cstddef>
#include <regex>
#include <string>
#include <string_view>

namespace start {

/// Names are stored with at most this many characters.
inline constexpr std::size_t kStoredNameCharacters = 12;
/// A stored name has at least this many characters.
inline constexpr std::size_t kMinNameCharacters = 3;
/// Typed text longer than this (characters) is not a name and is refused outright.
inline constexpr std::size_t kMaxTypedNameCharacters = 100;

enum class NameVerdict {
    Accepted,
    TooShort,
    /// A listed word, or text that is not a name at all (not UTF-8, far too long).
    NotAllowed,
};

struct NameCheck {
    NameVerdict verdict;
    /// The name to store when accepted: the typed text cut to kStoredNameCharacters.
    std::string stored;
};

/// Checks typed text against the length rules and `forbidden`, on the name as it will be stored.
NameCheck CheckName(std::string_view typed, const std::regex& forbidden);

/// Valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);
/// The number of code points of valid UTF-8 text.
std::size_t CountCharacters(std::string_view text);
/// The first `count` code points of valid UTF-8 text (all of it when shorter).
std::string_view FirstCharacters(std::string_view text, std::size_t count);

}  // namespace start
