/*
 * Turns the outcome of one match into text: a line of JSON for programs, a sentence for people.
 */
#include "app/sim/MatchSummary.h"

#include <nlohmann/json.hpp>

namespace app {

std::string ToJsonLine(const MatchSummary& s) {
    // The ordered type keeps the keys as inserted; plain nlohmann::json would sort them by name.
    nlohmann::ordered_json j;
    j["seed"] = s.seed;
    j["winner"] = s.winner;
    j["reason"] = s.reason;
    j["match_seconds"] = s.matchSeconds;
    j["captures"] = s.captures;
    j["releases"] = s.releases;
    j["keys"] = s.keys;
    j["items"] = s.items;
    j["wall_seconds"] = s.wallSeconds;
    return j.dump();
}

std::string Describe(const MatchSummary& s) {
    const std::string side = s.winner == 0 ? "The survivors won" : "The enemy side won";
    std::string why;
    // A reason outside these four is printed as it stands: "unknown" gives "The survivors won:
    // unknown."
    if (s.reason == "clock") why = "the match clock ran out";
    else if (s.reason == "captures") why = "more than five survivors were jailed";
    else if (s.reason == "escape") why = "a survivor escaped through the exit";
    else if (s.reason == "departure") why = s.winner == 0 ? "no enemy player is left" : "only enemy players are left";
    else why = s.reason;
    return side + ": " + why + ".";
}

}  // namespace app
