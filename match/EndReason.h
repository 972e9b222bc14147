#pragma once
// Why a peer raised the end of the match.

#include <string_view>

namespace match {

enum class EndReason {
    Clock,      ///< the match clock ran out: the enemy side wins
    Captures,   ///< a sixth capture since the last release: the enemy side wins
    Departure,  ///< players left so that one side has no human left
    Escape,     ///< a survivor left through the exit: the survivor side wins
};

/// "clock", "captures", "departure" or "escape".
constexpr std::string_view ToString(EndReason reason) {
    switch (reason) {
        case EndReason::Clock: return "clock";
        case EndReason::Captures: return "captures";
        case EndReason::Departure: return "departure";
        case EndReason::Escape: return "escape";
    }
    return "?";
}

}  // namespace match
