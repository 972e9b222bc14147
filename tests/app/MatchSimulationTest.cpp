#include "app/sim/MatchSimulation.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "content/MatchScene.h"
#include "content/TemplateNames.h"
#include "engine/Engine.h"
#include "match/MatchEvents.h"
#include "match/MyGameManager.h"
#include "net/TraceWriter.h"
#include "platform/Component.h"
#include "platform/NetworkService.h"
#include "platform/NetworkView.h"
#include "platform/SceneDirectory.h"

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
    // One seat: no bots come to capture the idle player, so the clock decides.
    content::MatchSceneValues oneSeat;
    oneSeat.maxPlayers = 1;
    const MatchSummary summary = Play(settings, watcher, content::MakeGameCatalog(content::DefaultMap(), oneSeat));
    EXPECT_EQ(summary.seed, 1u);
    EXPECT_EQ(summary.winner, 1);
    EXPECT_EQ(summary.reason, "clock");
    // The clock runs 500 s from the end of the countdown; the game-over event then travels to
    // the host and back.
    EXPECT_GE(summary.matchSeconds, 500.0);
    EXPECT_LT(summary.matchSeconds, 500.5);
    EXPECT_EQ(summary.captures, 0);
    // A lone player draws its side without a start event; its start is reported all the same.
    EXPECT_EQ(watcher.starts.size(), 1u);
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

// Two or three players give the enemy side one player: the start's other slot is empty, and
// the start names the one hunter alone.
TEST(MatchSimulation, AStartWithOneHunterNamesThatHunterAlone) {
    for (const int peers : {2, 3}) {
        RecordingWatcher watcher;
        SimulationSettings settings;
        settings.seed = 5;
        settings.peers = peers;
        Play(settings, watcher);
        ASSERT_EQ(watcher.starts.size(), 1u) << peers;
        ASSERT_EQ(watcher.starts.front().size(), 1u) << peers << " players";
        const std::string& name = watcher.starts.front().front();
        EXPECT_TRUE(name.size() == 7 && name.starts_with("Player")) << name;
    }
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

// What a peer network-instantiated last for itself, as the room host passed it.
std::string LastOwnSpawn(const std::string& trace, int actor) {
    std::istringstream lines(trace);
    std::string line, last;
    while (std::getline(lines, line)) {
        const auto j = nlohmann::json::parse(line);
        if (j.at("kind") == "spawn" && j.value("from", 0) == actor && !j.at("room_owned").get<bool>())
            last = j.at("template");
    }
    return last;
}

TEST(MatchSimulation, ALonePlayersDrawnSideIsReportedLikeAnyStart) {
    // Seeds whose draws give the lone player each side.
    std::set<std::string> sidesSeen;
    for (std::uint64_t seed : {1, 2, 3, 4}) {
        std::ostringstream lines;
        net::TraceWriter trace(lines);
        RecordingWatcher watcher;
        SimulationSettings settings;
        settings.seed = seed;
        settings.trace = &trace;
        Play(settings, watcher);
        // The character it swapped its lobby character for tells which side it drew.
        const std::string character = LastOwnSpawn(lines.str(), 1);
        ASSERT_TRUE(character == content::templates::kEnemy || character == content::templates::kSurvivor)
            << "seed " << seed << ": " << character;
        sidesSeen.insert(character);
        const std::vector<std::string> enemies =
            character == content::templates::kEnemy ? std::vector<std::string>{"Player1"} : std::vector<std::string>{};
        ASSERT_EQ(watcher.starts.size(), 1u) << "seed " << seed;
        EXPECT_EQ(watcher.starts.front(), enemies) << "seed " << seed;
    }
    EXPECT_EQ(sidesSeen.size(), 2u) << "the seeds no longer give both sides; pick others";
}

TEST(MatchSimulation, ASlowLinkWithinTheCommandsBoundSeatsEveryPlayerBeforeTheStart) {
    struct Case {
        double latency, jitter;  // seconds
        int peers;
    };
    for (const auto& [latency, jitter, peers] : {Case{5, 0, 1}, Case{5, 0, 8}, Case{0, 3, 8}, Case{2, 3, 7}, Case{0, 5, 4}}) {
        std::ostringstream lines;
        net::TraceWriter trace(lines);
        RecordingWatcher watcher;
        SimulationSettings settings;
        settings.seed = 3;
        settings.peers = peers;
        settings.latencySeconds = latency;
        settings.jitterSeconds = jitter;
        settings.trace = &trace;
        const std::string shown = std::to_string(latency) + " s + " + std::to_string(jitter) + " s, " +
                                  std::to_string(peers) + " players";
        MatchSummary summary;
        ASSERT_NO_THROW(summary = Play(settings, watcher)) << shown;
        EXPECT_EQ(summary.reason, "clock") << shown;
        // Every player is in the room before the room's creator closes it at the start.
        std::istringstream traced(lines.str());
        std::string line;
        int joinedBeforeClosing = 0;
        while (std::getline(traced, line)) {
            const auto j = nlohmann::json::parse(line);
            if (j.at("kind") == "room" && j.contains("open") && !j.at("open").get<bool>()) break;
            if (j.at("kind") == "join") ++joinedBeforeClosing;
        }
        EXPECT_EQ(joinedBeforeClosing, peers) << shown;
        // Bigger rooms start with two hunters drawn from the players, smaller with one.
        if (peers > 1) {
            ASSERT_EQ(watcher.starts.size(), 1u) << shown;
            EXPECT_EQ(watcher.starts.front().size(), peers >= 4 ? 2u : 1u) << shown;
        }
    }
}

TEST(MatchSimulation, AMatchThatStartsBeforeEveryPlayerIsInTheRoomFails) {
    RecordingWatcher watcher;
    SimulationSettings settings;
    settings.peers = 7;
    settings.latencySeconds = 10;
    settings.jitterSeconds = 10;
    try {
        Play(settings, watcher);
        ADD_FAILURE() << "the match was played without all its players";
    } catch (const app::SimulationError& e) {
        EXPECT_NE(std::string(e.what()).find("of the 7 players"), std::string::npos) << e.what();
    }
}

// A peer that moves an object of the scene it does not drive, once, when the match is on: the
// room host refuses it and says so in its log.
class StrayMove : public platform::Component {
protected:
    void OnFrame() override {
        if (sent_ || !Network().InRoom() || Network().IsMasterClient() || Clock().Time() < 20) return;
        platform::NetworkServiceHooks::SendTransform(Network(), *Object().GetComponent<platform::NetworkView>().Get(), {}, {},
                                                     false);
        sent_ = true;
    }

private:
    bool sent_ = false;
};

TEST(MatchSimulation, EveryPeersLogAndTheHostsReachTheSinkAfterTheMatchSilencesThem) {
    // A map without spawn volumes: every peer's match manager logs an error when it places its
    // character at the end of the countdown, long after the match has switched the log off.
    auto map = std::make_shared<content::MapData>(*content::DefaultMap());
    map->survivorSpawns.clear();
    map->enemySpawns.clear();
    content::MatchSceneValues values;
    values.gameSeconds = 5;
    auto catalog = content::MakeGameCatalog(map, values);
    const auto match = *catalog->FindScene(content::kMatchScene);
    catalog->AddScene(match.index, match.name, [build = match.build](platform::Engine& engine) {
        build(engine);
        auto stray = engine.Scenes().CreateObject("Stray");
        stray->AddComponent<platform::NetworkView>().SetSceneViewId(900);
        stray->AddComponent<StrayMove>();
    });
    std::vector<std::tuple<std::string, engine::RecordingLog::Level, std::string>> seen;
    RecordingWatcher watcher;
    SimulationSettings settings;
    settings.peers = 2;
    settings.log = [&](const std::string& who, const engine::RecordingLog::Line& line) {
        seen.emplace_back(who, line.level, line.text);
    };
    Play(settings, watcher, catalog);
    const auto fromHost = std::count_if(seen.begin(), seen.end(), [](const auto& s) {
        return std::get<0>(s) == "host" && std::get<1>(s) == engine::RecordingLog::Level::Error &&
               std::get<2>(s).find("transform of view 900") != std::string::npos;
    });
    EXPECT_EQ(fromHost, 1);
    for (const std::string who : {"p1", "p2"}) {
        auto from = [&](engine::RecordingLog::Level level, const std::string& text) {
            return std::count_if(seen.begin(), seen.end(), [&](const auto& s) {
                return std::get<0>(s) == who && std::get<1>(s) == level && std::get<2>(s).find(text) != std::string::npos;
            });
        };
        EXPECT_GE(from(engine::RecordingLog::Level::Error, "no spawn volume to draw a point from"), 1) << who;
        EXPECT_EQ(from(engine::RecordingLog::Level::Info, "match phase Countdown -> Running"), 1) << who;
    }
}

TEST(MatchSimulation, APlayerCountOutsideOneToEightIsRefused) {
    for (int peers : {0, 9}) {
        SimulationSettings settings;
        settings.peers = peers;
        EXPECT_THROW(MatchSimulation(settings, ShortMatch()), std::invalid_argument) << peers;
    }
}

// Raises, once the match runs, what the summary counts: pick-ups of every key and two items, two
// captures, the feed line a rescue adds (no capture), and one release.
class RaisesCounts : public platform::Component {
protected:
    void OnFrame() override {
        auto* manager = match::MyGameManager::Existing();
        if (raised_ || !manager || !manager->isGameRunning) return;
        raised_ = true;
        for (const char* colour : {"Blue", "Red", "Green"}) manager->SendMsg(match::texts::PickedUp("Ann", colour, true), 1);
        for (const char* colour : {"Green", "Blue"}) manager->SendMsg(match::texts::PickedUp("Ann", colour, false), 1);
        manager->AddPrisoner("Bo");
        manager->AddPrisoner("Cy");
        manager->SendMsg(match::texts::kReleasedAll, 0);
        manager->Release();
    }

private:
    bool raised_ = false;
};

// A 30-second match of one seat and no bots, with a `Raiser` in its match scene: nothing but
// what the raiser does is there to be counted.
template <class Raiser>
MatchSummary PlayAloneWith(RecordingWatcher& watcher) {
    content::MatchSceneValues values;
    values.maxPlayers = 1;
    values.gameSeconds = 30;
    SimulationSettings settings;
    settings.onMatchScene = [](engine::Engine& engine, int) {
        engine.Scenes().CreateObject("Raiser")->AddComponent<Raiser>();
    };
    return Play(settings, watcher, content::MakeGameCatalog(content::DefaultMap(), values));
}

TEST(MatchSimulation, TheSummaryCountsTheKeysItemsCapturesAndReleasesOfTheMatch) {
    RecordingWatcher watcher;
    const MatchSummary summary = PlayAloneWith<RaisesCounts>(watcher);
    EXPECT_EQ(summary.keys, 3);
    EXPECT_EQ(summary.items, 2);
    EXPECT_EQ(summary.captures, 2);
    EXPECT_EQ(summary.releases, 1);
    EXPECT_EQ(summary.reason, "clock");
}

// Shows a notice, shows it again while it is still up, adds one feed line, and then, in one
// frame, ends the match and raises a capture and a release behind the game-over.
class ShowsThenEnds : public platform::Component {
protected:
    void OnFrame() override {
        auto* manager = match::MyGameManager::Existing();
        if (!manager || !manager->isGameRunning) return;
        if (!since_) since_ = Clock().Time();
        const double t = Clock().Time() - *since_;
        if (step_ == 0) {
            manager->SendMsg("a notice", 1);
            manager->SendMsg("a feed line", 0);
            ++step_;
        } else if (step_ == 1 && t >= 1) {
            // Within the two seconds the first one stays up: the same text, shown anew.
            manager->SendMsg("a notice", 1);
            ++step_;
        } else if (step_ == 2 && t >= 5) {
            manager->EndGame(match::kSurvivorSide);
            manager->AddPrisoner("Dee");
            manager->Release();
            ++step_;
        }
    }

private:
    std::optional<double> since_;
    int step_ = 0;
};

// The watcher hears each notice each time it is shown, each feed line once, and the summary
// counts the match up to its first game-over: what arrives behind it is no part of the match.
TEST(MatchSimulation, EachNoticeIsReportedAsShownEachFeedLineOnceAndNothingAfterTheEndCounts) {
    RecordingWatcher watcher;
    const MatchSummary summary = PlayAloneWith<ShowsThenEnds>(watcher);
    EXPECT_EQ(watcher.notices, (std::vector<std::string>{"a notice", "a notice"}));
    EXPECT_EQ(watcher.feed, std::vector<std::string>{"a feed line"});
    EXPECT_EQ(summary.winner, match::kSurvivorSide);
    EXPECT_EQ(summary.reason, "escape");
    EXPECT_NEAR(summary.matchSeconds, 5, 0.5);
    EXPECT_EQ(summary.captures, 0);
    EXPECT_EQ(summary.releases, 0);
}

}  // namespace
