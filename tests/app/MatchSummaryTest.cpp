// A match's summary as `chase sim` prints it: one JSON object for a program, one sentence for people.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/sim/MatchSummary.h"

namespace {

// Fills one summary with known values and checks both renderings made from it: the JSON line by
// parsing it back and comparing names and values, the sentence by its exact text. Both tests start
// from this one fixture, so changing a value here means changing the JSON test's expectations too.
app::MatchSummary Summary() {
    app::MatchSummary s;
    s.seed = 18446744073709551615ull;  // the largest seed survives the trip through JSON
    s.winner = 1;
    s.reason = "captures";
    // 287.25 and 0.5 are exact in binary, so the test can compare them with == after the trip
    // through text.
    s.matchSeconds = 287.25;
    s.captures = 7;
    s.releases = 2;
    s.keys = 3;
    s.items = 1;
    s.wallSeconds = 0.5;
    return s;
}

TEST(MatchSummary, TheJsonLineCarriesEveryFieldUnderItsNameInOrder) {
    const std::string line = app::ToJsonLine(Summary());
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    // The ordered variant keeps the names as they stand in the text; plain nlohmann::json would
    // sort them and hide a wrong order.
    const auto j = nlohmann::ordered_json::parse(line);
    std::vector<std::string> names;
    for (const auto& [name, value] : j.items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"seed", "winner", "reason", "match_seconds", "captures", "releases",
                                               "keys", "items", "wall_seconds"}));
    // Read as an unsigned 64-bit integer because a double cannot hold 2^64 - 1: it would round to
    // 2^64.
    EXPECT_EQ(j.at("seed").get<std::uint64_t>(), 18446744073709551615ull);
    EXPECT_EQ(j.at("winner"), 1);
    EXPECT_EQ(j.at("reason"), "captures");
    EXPECT_EQ(j.at("match_seconds"), 287.25);
    EXPECT_EQ(j.at("captures"), 7);
    EXPECT_EQ(j.at("releases"), 2);
    EXPECT_EQ(j.at("keys"), 3);
    EXPECT_EQ(j.at("items"), 1);
    EXPECT_EQ(j.at("wall_seconds"), 0.5);
}

TEST(MatchSummary, TheSentenceSaysWhichSideWonAndWhy) {
    struct Case {
        int winner;
        const char* reason;
        const char* said;
    };
    const Case cases[] = {
        {1, "clock", "The enemy side won: the match clock ran out."},
        {1, "captures", "The enemy side won: more than five survivors were jailed."},
        {0, "escape", "The survivors won: a survivor escaped through the exit."},
        // A departure ends the match for the side that is left.
        {0, "departure", "The survivors won: no enemy player is left."},
        {1, "departure", "The enemy side won: only enemy players are left."},
        {0, "unknown", "The survivors won: unknown."},
    };
    for (const Case& c : cases) {
        app::MatchSummary s = Summary();
        s.winner = c.winner;
        s.reason = c.reason;
        EXPECT_EQ(app::Describe(s), c.said) << c.winner << " " << c.reason;
    }
}

}  // namespace
