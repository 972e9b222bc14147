// Players who come in through the start screen, leave through the quit button, crash, or play
// in a room whose settings the designer changed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "app/sim/MatchSimulation.h"
#include "bots/AICharacterControl.h"
#include "bots/FriendlyAiControl.h"
#include "content/MatchScene.h"
#include "content/TemplateNames.h"
#include "engine/Engine.h"
#include "engine/HeadlessConsentDialog.h"
#include "engine/RecordingLog.h"
#include "match/MyGameManager.h"
#include "net/TraceWriter.h"
#include "platform/NetworkService.h"
#include "platform/NetworkView.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLines.h"

namespace {

using app::MatchSimulation;
using app::MatchSummary;
using app::SimulationSettings;

std::shared_ptr<const engine::Catalog> ShortMatch() {
    content::MatchSceneValues values;
    values.gameSeconds = 30;
    return content::MakeGameCatalog(content::DefaultMap(), values);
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

Played Play(SimulationSettings settings, bool withTransforms = false) {
    std::ostringstream lines;
    net::TraceWriter trace(lines);
    trace.SetIncludeSync(withTransforms);
    settings.trace = &trace;
    app::MatchWatcher watcher;
    Played played;
    played.summary = MatchSimulation(settings, ShortMatch()).Run(watcher);
    played.trace = testsupport::TraceLines(lines.str());
    return played;
}

constexpr int kStartGame = 0, kGameOver = 4;
constexpr double kCountdown = 3;

// How far each bot went on one peer's engine while that peer was a master client it had not
// been when its match scene began: what a peer that takes the room over does with the bots.
struct TakeOver {
    int actor = 0;
    bool tookOver = false;
    std::map<int, platform::Vec3> from;  ///< bot's view -> where it stood at the take-over
    std::map<int, float> farthest;       ///< bot's view -> units from there, at most
};

class BotWatch : public platform::Component {
public:
    TakeOver* record = nullptr;

protected:
    void OnFrame() override {
        if (!wasMaster_) {
            wasMaster_ = Network().IsMasterClient();
            record->actor = Network().LocalActorNumber();
            return;
        }
        if (*wasMaster_ || !Network().IsMasterClient()) return;
        record->tookOver = true;
        std::vector<platform::SceneObject*> bots;
        for (const auto& c : Scenes().FindComponentsOfType<bots::FriendlyAiControl>()) bots.push_back(&c.Get()->Object());
        for (const auto& c : Scenes().FindComponentsOfType<bots::AICharacterControl>()) bots.push_back(&c.Get()->Object());
        for (auto* bot : bots) {
            const int view = bot->GetComponent<platform::NetworkView>().Get()->ViewId();
            const auto at = record->from.try_emplace(view, bot->Position()).first;
            record->farthest[view] = std::max(record->farthest[view], platform::Distance(at->second, bot->Position()));
        }
    }

private:
    std::optional<bool> wasMaster_;
};

TEST(SimulatedPlayers, AFourPlayerMatchGoesOnToItsEndAfterItsMasterClientQuitsWithTheNewMasterMovingTheBots) {
    SimulationSettings settings;
    settings.seed = 5;
    settings.peers = 4;
    settings.leaves = {{1, 10}};
    std::map<int, TakeOver> peers;  // by peer index
    settings.onMatchScene = [&](engine::Engine& engine, int peer) {
        engine.Scenes().CreateObject("BotWatch")->AddComponent<BotWatch>().record = &peers[peer];
    };
    const Played played = Play(settings, true);
    const double start = played.First("event", kStartGame);
    const double left = played.LeaveOf(1);
    const double over = played.First("event", kGameOver);
    ASSERT_GT(start, 0);
    // It quit ten seconds into the match, through the match scene's button...
    EXPECT_NEAR(left, start + kCountdown + 10, 0.5);
    // ...another peer took the room over, and the match ran on to its clock.
    int newMaster = 0;
    double handedOver = -1;
    for (const auto& j : played.trace)
        if (j.at("kind") == "master" && j.at("t").get<double>() >= left) {
            handedOver = j.at("t");
            newMaster = j.at("actor");
            break;
        }
    ASSERT_GE(handedOver, left);
    EXPECT_GT(over, start + kCountdown + 30);
    EXPECT_EQ(played.summary.reason, "clock");
    EXPECT_GE(played.summary.matchSeconds, 30.0);

    // The bots walked on: the new master moved every one of them on its own engine...
    std::set<int> botViews;
    for (const auto& j : played.trace)
        if (j.at("kind") == "spawn" &&
            (j.at("template") == content::templates::kSurvivorBot || j.at("template") == content::templates::kEnemyBot))
            botViews.insert(j.at("view").get<int>());
    ASSERT_FALSE(botViews.empty());
    const TakeOver* taker = nullptr;
    for (const auto& [peer, record] : peers) {
        if (record.actor == newMaster) taker = &record;
        else EXPECT_FALSE(record.tookOver) << "player " << record.actor << " became master as well";
    }
    ASSERT_NE(taker, nullptr);
    ASSERT_TRUE(taker->tookOver);
    for (int view : botViews) {
        ASSERT_TRUE(taker->farthest.contains(view)) << "bot " << view << " is not on the new master";
        EXPECT_GT(taker->farthest.at(view), 1.0f) << "bot " << view << " stood still under the new master";
    }
    // ...and it alone sent where they went, for the others to see.
    std::map<int, std::set<std::string>> sentPlaces;  // bot's view -> positions sent after the hand-over
    for (const auto& j : played.trace)
        if (j.at("kind") == "sync" && botViews.contains(j.at("view").get<int>()) && j.at("t").get<double>() > handedOver &&
            j.at("t").get<double>() < over) {
            EXPECT_EQ(j.at("from"), newMaster) << j;
            sentPlaces[j.at("view").get<int>()].insert(j.at("pos").dump());
        }
    for (int view : botViews) EXPECT_GT(sentPlaces[view].size(), 1u) << "bot " << view;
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

// A simulated person on a new device reads the terms and accepts them, as a player must to
// play: the device keeps the acceptance for its next run.
TEST(SimulatedPlayers, APersonOnANewDeviceAcceptsTheTerms) {
    const testsupport::TempDir dir;
    SimulationSettings settings;
    settings.profilesFolder = dir.Path();
    Play(settings);
    engine::RecordingLog log;
    EXPECT_TRUE(engine::HeadlessConsentDialog(dir.Path() / "p1" / "consent.json", true, &log).IsTermsOfServiceAccepted());
}

TEST(SimulatedPlayers, ASilentClientTimeOutBelowZeroIsRefused) {
    for (const double seconds : {-1.0, std::nan("")}) {
        SimulationSettings settings;
        settings.silentClientTimeoutSeconds = seconds;
        EXPECT_FALSE(app::Problem(settings).empty()) << seconds;
        EXPECT_THROW(MatchSimulation(settings, ShortMatch()), std::invalid_argument) << seconds;
    }
}

// The temporary directory as the run sees it, for the life of this object.
class TemporaryDirectoryScope {
public:
    explicit TemporaryDirectoryScope(const std::filesystem::path& path) {
        if (const char* was = getenv("TMPDIR")) was_ = was;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~TemporaryDirectoryScope() {
        if (was_) setenv("TMPDIR", was_->c_str(), 1);
        else unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> was_;
};

// Without a folder of its own a run keeps the players' profiles in a temporary directory, and
// nothing of it stays behind: thousands of matches would fill the disk.
TEST(SimulatedPlayers, ARunWithoutAProfilesFolderLeavesNoProfileBehind) {
    const testsupport::TempDir tmp;
    SimulationSettings settings;
    settings.peers = 2;
    std::size_t profilesDuringTheMatch = 0;
    {
        const TemporaryDirectoryScope scope(tmp.Path());
        settings.onMatchScene = [&](engine::Engine&, int) {
            profilesDuringTheMatch = 0;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.Path()))
                if (entry.is_directory() && (entry.path().filename() == "p1" || entry.path().filename() == "p2"))
                    ++profilesDuringTheMatch;
        };
        Play(settings);
    }
    EXPECT_EQ(profilesDuringTheMatch, 2u) << "the profiles were not kept in the temporary directory";
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path())) << "the run left its profiles behind";
}

// Who goes is named by the room's actor number, not by the order the players pressed play: on
// a jittery link the third to press may be the second the room lets in.
TEST(SimulatedPlayers, ALeaveAndACrashGoToThePlayersTheRoomNumberedSo) {
    SimulationSettings settings;
    settings.seed = 1;
    settings.peers = 3;
    settings.jitterSeconds = 3;
    settings.leaves = {{2, 4}};
    settings.crashes = {{3, 5}};
    const Played played = Play(settings);
    std::map<int, std::string> nickOf;
    for (const auto& j : played.trace)
        if (j.at("kind") == "join") nickOf[j.at("actor").get<int>()] = j.at("nick");
    // The seed's draws let the third player in second; with another order this proves nothing.
    ASSERT_TRUE(nickOf[2].starts_with("Player3####")) << nickOf[2] << "; pick another seed";
    std::vector<int> goneBeforeTheEnd;
    const double over = played.First("event", kGameOver);
    for (const auto& j : played.trace)
        if (j.at("kind") == "leave" && j.at("t").get<double>() < over) goneBeforeTheEnd.push_back(j.at("actor"));
    // Actor 2 quits at 4 s; actor 3 falls silent at 5 s and goes after the room's time-out.
    EXPECT_EQ(goneBeforeTheEnd, (std::vector<int>{2, 3}));
    EXPECT_GT(played.LeaveOf(3), played.First("event", kStartGame) + kCountdown + 5 + 10 - 0.5);
}

}  // namespace
