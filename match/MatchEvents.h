#pragma once
// The match's raised events, in one table: codes, payloads, and the texts their senders build.
// Every event goes reliably to all peers of the room, the sender included, and is not kept by
// the room for late joiners.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/NetworkValue.h"

namespace match {

// The one table of the event codes: the manager's named codes and every dispatch come from it.
enum class MatchEvent : std::uint8_t {
    StartGame = 0,       ///< [i32 first enemy, i32 second enemy]; kNoEnemy marks an empty slot
    TopMessage = 1,      ///< [str notice]
    BottomMessage = 2,   ///< [str feed line]; every one counts as a capture
    Release = 3,         ///< [i32 1]
    GameOver = 4,        ///< [i32 winning side]
};

/// The code the event travels with.
constexpr std::uint8_t CodeOf(MatchEvent event) { return static_cast<std::uint8_t>(event); }
/// "StartGame", "TopMessage", ...; "" for a code that is not one of the match's.
constexpr const char* EventName(MatchEvent event) {
    switch (event) {
        case MatchEvent::StartGame: return "StartGame";
        case MatchEvent::TopMessage: return "TopMessage";
        case MatchEvent::BottomMessage: return "BottomMessage";
        case MatchEvent::Release: return "Release";
        case MatchEvent::GameOver: return "GameOver";
    }
    return "";
}

/// The actor number that marks an empty enemy slot in StartGame.
constexpr std::int32_t kNoEnemy = 898;

/// Team numbers (sides).
constexpr int kSurvivorSide = 0;
constexpr int kEnemySide = 1;
constexpr int kNoSide = -1;

namespace payload {
std::vector<platform::NetworkValue> StartGame(std::int32_t firstEnemy, std::int32_t secondEnemy);
std::vector<platform::NetworkValue> Text(const std::string& text);
std::vector<platform::NetworkValue> Release();
std::vector<platform::NetworkValue> GameOver(std::int32_t winningSide);

/// The payload's int32 at `index`, or nothing when it is missing or of another type.
std::optional<std::int32_t> Int32At(const std::vector<platform::NetworkValue>& values, std::size_t index);
/// The payload's string at `index`, or nothing.
std::optional<std::string> StringAt(const std::vector<platform::NetworkValue>& values, std::size_t index);
}  // namespace payload

namespace texts {
/// "<color=#FF0000>" + name + "</color> has been captured"
std::string Captured(const std::string& name);
/// "<color=#FF0000>" + name + "</color> has picked up " + colour + " key" / " item"
std::string PickedUp(const std::string& name, const std::string& colourWord, bool isKey);
inline constexpr const char* kRescueStarted = "<color=#FF0000>Someone is trying to rescue Prisoners</color>";
inline constexpr const char* kReleasedAll = "released all";
/// What follows the player's name in a pick-up notice.
inline constexpr const char* kPickedUpMarker = "</color> has picked up ";
/// What ends a capture line, after the name.
inline constexpr const char* kCapturedMarker = "</color> has been captured";
}  // namespace texts

}  // namespace match
