/*
 * Checks that switching a log off or filling it up limits only what the sink hears and which lines
 * are kept, while the totals go on counting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/RecordingLog.h"

namespace {

using Level = engine::RecordingLog::Level;

TEST(RecordingLog, TheSwitchSilencesTheSinkOnlyAndTheRecordSeesPastIt) {
    engine::RecordingLog log;
    std::vector<std::string> sink, tap;
    log.SetSink([&](const engine::RecordingLog::Line& line) { sink.push_back(line.text); });
    log.SetTap([&](const engine::RecordingLog::Line& line) { tap.push_back(line.text); });

    log.Info("before");
    log.SetEnabled(false);
    log.Error("while off");
    log.SetEnabled(true);
    log.Info("after");

    // The line logged while off misses the sink alone; tap, totals and kept lines have it, and it
    // is the one counted as suppressed.
    EXPECT_EQ(sink, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(tap, (std::vector<std::string>{"before", "while off", "after"}));
    EXPECT_EQ(log.Total(Level::Error), 1u);
    EXPECT_EQ(log.Total(Level::Info), 2u);
    EXPECT_EQ(log.Count(Level::Error, "while off"), 1u) << "kept";
    EXPECT_EQ(log.SuppressedWhileOff(), 1u);
}

TEST(RecordingLog, AtItsCapacityTheOldestLinesGoAndTheTotalsKeepCounting) {
    engine::RecordingLog log;
    log.SetCapacity(4);
    for (int i = 1; i <= 5; ++i) log.Error("line " + std::to_string(i));
    // Only an upper bound: after five lines, how many old ones went at once is left open.
    EXPECT_LE(log.Lines().size(), 4u) << "never more than its capacity";
    log.Error("line 6");
    std::vector<std::string> kept;
    for (const auto& line : log.Lines()) kept.push_back(line.text);
    // Six lines into room for four: 1 and 2 are gone, yet the total stays 6.
    EXPECT_EQ(kept, (std::vector<std::string>{"line 3", "line 4", "line 5", "line 6"}));
    EXPECT_EQ(log.Total(Level::Error), 6u);
    EXPECT_EQ(log.Count(Level::Info), 0u);
}

}  // namespace
