// Players who come in through the start screen, leave through the quit button, crash, or play
// in a room whose settings the designer changed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "app/sim/MatchSimulation.h"
#include "content/MatchScene.h"
#include "engine/Engine.h"
#include "match/MyGameManager.h"
#include "net/TraceWriter.h"
#include "platform/NetworkService.h"
#include "tests/support/TempDir.h"

namespace {

using app::MatchSimulation;
using app::MatchSummary;
using app::SimulationSettings;

std::shared_ptr<const engine::Catalog> ShortMatch() {
    content::MatchSceneValues values;
    values.gameSeconds = 30;
    return content::MakeGameCatalog(content::DefaultMap(), values);
}

std::vector<nlohmann::json> Lines(const std::string& trace) {
    std::vector<nlohmann::json> out;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
}

struct Played {
    MatchSummary summary;
    std::vector<nlohmann::json> trace;
    /// Time of the first message of this kind (and event code, for events); -1 when none.
    double First(const std::string& kind, int code = -1) const {
        for (const auto& j : trace)
            if (j.at("kind") == kind && (code < 0 || j.value("code", -1) == code)) return j.at("t");
        return -1;
    }
    double LeaveOf(int actor) const {
        for (const auto& j : trace)
            if (j.at("kind") == "leave" && j.at("actor") == actor) return j.at("t");
        return -1;
    }
    double LastFrom(int actor, double before) const {
        double last = -1;
        for (const auto& j : trace)
            if (j.value("from", 0) == actor && j.at("kind") != "leave" && j.at("t").get<double>() < before) last = j.at("t");
        return last;
    }
};

Played Play(SimulationSettings settings) {
    std::ostringstream lines;
    net::TraceWriter trace(lines);
    settings.trace = &trace;
    app::MatchWatcher watcher;
    Played played;
    played.summary = MatchSimulation(settings, ShortMatch()).Run(watcher);
    played.trace = Lines(lines.str());
    return played;
}

constexpr int kStartGame = 0, kGameOver = 4;
constexpr double kCountdown = 3;

TEST(SimulatedPlayers, AFourPlayerMatchGoesOnToItsEndAfterItsMasterClientQuits) {
    SimulationSettings settings;
    settings.seed = 5;
    settings.peers = 4;
    settings.leaves = {{1, 10}};
    const Played played = Play(settings);
    const double start = played.First("event", kStartGame);
    const double left = played.LeaveOf(1);
    const double over = played.First("event", kGameOver);
    ASSERT_GT(start, 0);
    // It quit ten seconds into the match, through the match scene's button...
    EXPECT_NEAR(left, start + kCountdown + 10, 0.5);
    // ...another peer took the room over, and the match ran on to its clock.
    double handedOver = -1;
    for (const auto& j : played.trace)
        if (j.at("kind") == "master" && j.at("t").get<double>() >= left) {
            handedOver = j.at("t");
            break;
        }
    EXPECT_GE(handedOver, left);
    EXPECT_GT(over, start + kCountdown + 30);
    EXPECT_EQ(played.summary.reason, "clock");
    EXPECT_GE(played.summary.matchSeconds, 30.0);
}

TEST(SimulatedPlayers, ACrashedPlayerFallsSilentAndTheOthersSeeItLeaveAfterTheTimeOut) {
    SimulationSettings settings;
    settings.seed = 2;
    settings.peers = 4;
    settings.crashes = {{2, 8}};
    settings.silentClientTimeoutSeconds = 6;
    std::map<std::string, int> leftTheRoomState;  // per peer: lines leaving the in-room state
    settings.log = [&](const std::string& who, const engine::RecordingLog::Line& line) {
        if (line.text.find("network: connection InRoom -> ") != std::string::npos) ++leftTheRoomState[who];
    };
    const Played played = Play(settings);
    // The crashed app never notices anything again, not even its link closing; the others
    // leave the room after the match.
    EXPECT_EQ(leftTheRoomState.size(), 3u);
    const double crashAt = played.First("event", kStartGame) + kCountdown + 8;
    const double left = played.LeaveOf(2);
    ASSERT_GT(left, 0) << "the room never let the crashed player go";
    EXPECT_NEAR(left, crashAt + 6, 0.5);
    // Nothing came from it between the crash and its departure: no goodbye.
    const double last = played.LastFrom(2, left);
    EXPECT_LT(last, crashAt + 0.1);
    EXPECT_EQ(played.summary.reason, "clock");
}

TEST(SimulatedPlayers, TheDesignersMatchSettingsReachEveryPeersMatchManager) {
    SimulationSettings settings;
    settings.peers = 3;
    settings.room = {7.5f, 3.25f, 5.5f, 1.75f, 12};
    std::map<int, std::vector<float>> seen;
    settings.onMatchScene = [&](engine::Engine& engine, int peer) {
        platform::CurrentEngineScope current(engine);
        const auto* manager = match::MyGameManager::Existing();
        ASSERT_NE(manager, nullptr);
        seen[peer] = {manager->EnemySpeed(), manager->EnemyAiSpeed(), manager->PlayerSpeed(), manager->PlayerAiSpeed(),
                      manager->TimeToStart};
    };
    Play(settings);
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [peer, values] : seen)
        EXPECT_EQ(values, (std::vector<float>{7.5f, 3.25f, 5.5f, 1.75f, 12})) << "peer " << peer;
}

TEST(SimulatedPlayers, EachPeerKeepsItsNameInItsOwnDeviceProfile) {
    const testsupport::TempDir dir;
    SimulationSettings settings;
    settings.peers = 2;
    settings.profilesFolder = dir.Path();
    for (int run = 0; run < 2; ++run) {
        std::vector<std::string> names;
        settings.onMatchScene = [&](engine::Engine& engine, int) { names.push_back(engine.Network().NickName()); };
        Play(settings);
        ASSERT_EQ(names.size(), 2u) << "run " << run;
        for (const auto& name : names) EXPECT_TRUE(name.starts_with("Player")) << name;
    }
    // The name typed on the first run is what the profile keeps for the next.
    for (const char* peer : {"p1", "p2"}) {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path() / peer))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path());
                all += std::string(std::istreambuf_iterator<char>(in), {});
            }
        EXPECT_NE(all.find(std::string("Player") + peer[1]), std::string::npos) << peer;
    }
}

TEST(SimulatedPlayers, DeparturesThatCannotHappenAreRefused) {
    struct Case {
        std::vector<app::Departure> leaves, crashes;
    };
    for (const auto& [leaves, crashes] : {Case{{{3, 5}}, {}}, Case{{{1, 5}}, {{1, 6}}}, Case{{{1, 5}}, {{2, 6}}},
                                          Case{{{1, -1}}, {}}}) {
        SimulationSettings settings;
        settings.peers = 2;
        settings.leaves = leaves;
        settings.crashes = crashes;
        EXPECT_FALSE(app::Problem(settings).empty());
        EXPECT_THROW(MatchSimulation(settings, ShortMatch()), std::invalid_argument);
    }
}

}  // namespace
