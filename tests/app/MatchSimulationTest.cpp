#include "app/sim/MatchSimulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "content/MatchScene.h"
#include "net/TraceWriter.h"

namespace {

using app::MatchSimulation;
using app::MatchSummary;
using app::SimulationSettings;

struct RecordingWatcher : app::MatchWatcher {
    std::vector<std::string> notices, feed, clocks;
    std::vector<std::vector<std::string>> starts;
    void OnNotice(const std::string& text) override { notices.push_back(text); }
    void OnFeedLine(const std::string& text) override { feed.push_back(text); }
    void OnClock(const std::string& shown) override { clocks.push_back(shown); }
    void OnStart(const std::vector<std::string>& enemies) override { starts.push_back(enemies); }
};

// The default match scene with a short clock: what these tests check does not need 500 seconds.
std::shared_ptr<const engine::Catalog> ShortMatch() {
    content::MatchSceneValues values;
    values.gameSeconds = 30;
    return content::MakeGameCatalog(content::DefaultMap(), values);
}

MatchSummary Play(SimulationSettings settings, RecordingWatcher& watcher,
                  std::shared_ptr<const engine::Catalog> catalog = ShortMatch()) {
    return MatchSimulation(settings, std::move(catalog)).Run(watcher);
}

TEST(MatchSimulation, AWholeDefaultMatchRunsToTheClocksEnd) {
    RecordingWatcher watcher;
    SimulationSettings settings;
    settings.seed = 1;
    const MatchSummary summary = Play(settings, watcher, content::MakeGameCatalog(content::DefaultMap()));
    EXPECT_EQ(summary.seed, 1u);
    EXPECT_EQ(summary.winner, 1);
    EXPECT_EQ(summary.reason, "clock");
    // The clock runs 500 s from the end of the countdown; the game-over event then travels to
    // the host and back.
    EXPECT_GE(summary.matchSeconds, 500.0);
    EXPECT_LT(summary.matchSeconds, 500.5);
    EXPECT_EQ(summary.captures, 0);
    // A lone player draws its side without a start event.
    EXPECT_TRUE(watcher.starts.empty());
    // The countdown, then the clock from 08:20 down.
    ASSERT_FALSE(watcher.clocks.empty());
    EXPECT_EQ(watcher.clocks.front(), "00:03");
    EXPECT_NE(std::find(watcher.clocks.begin(), watcher.clocks.end(), "08:20"), watcher.clocks.end());
    EXPECT_NE(std::find(watcher.clocks.begin(), watcher.clocks.end(), "00:01"), watcher.clocks.end());
    // The frame that takes the clock below zero shows 00:00 before the end is called.
    EXPECT_TRUE(watcher.clocks.back() == "00:01" || watcher.clocks.back() == "00:00") << watcher.clocks.back();
}

TEST(MatchSimulation, AFullRoomStartsAtOnceWithTwoEnemiesDrawnFromTheEight) {
    RecordingWatcher watcher;
    SimulationSettings settings;
    settings.seed = 4;
    settings.peers = 8;
    const MatchSummary summary = Play(settings, watcher);
    ASSERT_EQ(watcher.starts.size(), 1u);
    const auto& enemies = watcher.starts.front();
    ASSERT_EQ(enemies.size(), 2u);
    EXPECT_NE(enemies[0], enemies[1]);
    // Named as people see them: the players are Player1 to Player8.
    for (const auto& name : enemies) EXPECT_TRUE(name.size() == 7 && name.starts_with("Player")) << name;
    EXPECT_EQ(summary.winner, 1);
    EXPECT_EQ(summary.reason, "clock");
    EXPECT_GE(summary.matchSeconds, 30.0);
}

std::string Trace(std::uint64_t seed, double jitter) {
    std::ostringstream lines;
    net::TraceWriter trace(lines);
    RecordingWatcher watcher;
    SimulationSettings settings;
    settings.seed = seed;
    settings.peers = 3;
    settings.jitterSeconds = jitter;
    settings.trace = &trace;
    Play(settings, watcher);
    return lines.str();
}

TEST(MatchSimulation, TheSameSeedPlaysTheSameMatchMessageForMessage) {
    const std::string first = Trace(7, 0.02);
    EXPECT_EQ(first, Trace(7, 0.02));
    EXPECT_NE(first, Trace(8, 0.02));
    // The match's events are in it: the start with its two slots, and the end.
    EXPECT_NE(first.find("\"kind\":\"event\",\"code\":0"), std::string::npos);
    EXPECT_NE(first.find("\"kind\":\"event\",\"code\":4,\"payload\":[1]"), std::string::npos);
}

TEST(MatchSimulation, APlayerCountOutsideOneToEightIsRefused) {
    for (int peers : {0, 9}) {
        SimulationSettings settings;
        settings.peers = peers;
        EXPECT_THROW(MatchSimulation(settings, ShortMatch()), std::invalid_argument) << peers;
    }
}

}  // namespace
