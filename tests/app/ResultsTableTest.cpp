// The results table after several matches: wins by side and reason, and the match lengths.

#include <gtest/gtest.h>

#include "app/sim/ResultsTable.h"

namespace {

// Feeds small hand-made match lists to the table and searches the text for whole fragments, so
// spacing and rounding count as much as the numbers. Fields not set here keep their defaults; the
// test of the per-match means fills in the counts itself.
app::MatchSummary Match(std::uint64_t seed, int winner, const char* reason, double seconds) {
    app::MatchSummary m;
    m.seed = seed;
    m.winner = winner;
    m.reason = reason;
    m.matchSeconds = seconds;
    return m;
}

TEST(ResultsTable, CountsWinsByReasonAndGivesTheMeanAndMedianLength) {
    struct Case {
        const char* name;
        std::vector<double> seconds;
        const char* lengths;
    };
    // Lengths are given out of order, so a median taken without sorting fails: 500, 100, 120 sorts
    // to 100, 120, 500, with 120 in the middle and 720 / 3 = 240 as the mean. With four, the
    // median is (120 + 300) / 2 = 210.
    const Case cases[] = {
        {"odd: the middle one", {500, 100, 120}, "mean match length 240.0 s, median 120.0 s;"},
        {"even: between the middle two", {500, 100, 120, 300}, "mean match length 255.0 s, median 210.0 s;"},
        {"one match", {42}, "mean match length 42.0 s, median 42.0 s;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<app::MatchSummary> matches;
        // Winners and reasons alternate, so the lengths must be taken over both sides together.
        for (std::size_t i = 0; i < c.seconds.size(); ++i)
            matches.push_back(Match(i + 1, i % 2 ? 0 : 1, i % 2 ? "escape" : "clock", c.seconds[i]));
        const std::string table = app::ResultsTable(matches);
        EXPECT_NE(table.find(c.lengths), std::string::npos) << table;
    }
    const std::string table = app::ResultsTable(
        {Match(7, 1, "clock", 500), Match(8, 1, "captures", 200), Match(9, 0, "escape", 250), Match(10, 1, "clock", 500)});
    EXPECT_NE(table.find("4 matches, seeds 7 to 10\n"), std::string::npos) << table;
    // The columns run clock, captures, escape, departure, other, then the row's total; the newline
    // in the fragment pins the total to the end of the line.
    EXPECT_NE(table.find("survivors                0         0         1         0         0       1\n"), std::string::npos)
        << table;
    EXPECT_NE(table.find("enemy side               2         1         0         0         0       3\n"), std::string::npos)
        << table;
    // No matches means no mean, median or seed range to give, so the whole text is empty, headings
    // included.
    EXPECT_EQ(app::ResultsTable({}), "");
}

// Each count has its own mean: a designer tuning the map reads them side by side.
TEST(ResultsTable, GivesEachCountsMeanPerMatchAndCountsAnUnknownReasonAsOther) {
    std::vector<app::MatchSummary> matches = {Match(1, 1, "captures", 300), Match(2, 0, "departure", 100),
                                              Match(3, 1, "unknown", 200), Match(4, 1, "departure", 50)};
    // The columns sum to 12, 4, 6 and 5; over four matches that gives 3.00, 1.00, 1.50 and 1.25,
    // all different, so two swapped counts would show.
    const int counts[4][4] = {{6, 1, 3, 0}, {2, 3, 1, 2}, {0, 0, 2, 1}, {4, 0, 0, 2}};  // captures, releases, keys, items
    for (std::size_t i = 0; i < matches.size(); ++i) {
        matches[i].captures = counts[i][0];
        matches[i].releases = counts[i][1];
        matches[i].keys = counts[i][2];
        matches[i].items = counts[i][3];
    }
    const std::string table = app::ResultsTable(matches);
    EXPECT_NE(table.find("per match 3.00 captures, 1.00 releases, 1.50 keys, 1.25 items\n"), std::string::npos)
        << table;
    // A departure wins for either side; a reason the table does not know still counts, last.
    EXPECT_NE(table.find("survivors                0         0         0         1         0       1\n"), std::string::npos)
        << table;
    EXPECT_NE(table.find("enemy side               0         1         0         1         1       3\n"), std::string::npos)
        << table;
}

}  // namespace
