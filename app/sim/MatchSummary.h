#pragma once
// The outcome of one simulated match, as `chase sim` prints it.

#include <cstdint>
#include <string>

namespace app {

struct MatchSummary {
    std::uint64_t seed = 0;
    int winner = -1;      ///< the winning side: 0 survivors, 1 enemy
    std::string reason;   ///< "clock", "captures", "escape" or "departure"
    double matchSeconds = 0;  ///< from the end of the countdown to the first game-over event
    int captures = 0;     ///< capture lines in the feed
    int releases = 0;     ///< release events
    int keys = 0;         ///< keys held by the survivor side at the end (0 to 3)
    int items = 0;        ///< items collected (0 to 3)
    double wallSeconds = 0;   ///< real time the simulation took
};

/// One line of JSON: an object with the fields seed, winner, reason, match_seconds, captures,
/// releases, keys, items and wall_seconds, in this order.
std::string ToJsonLine(const MatchSummary& summary);
/// One sentence for people: who won and why.
std::string Describe(const MatchSummary& summary);

}  // namespace app
