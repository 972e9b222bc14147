// Whole matches played by autopilots and bots, read back from the network trace: what a designer
// running `chase sim` sees, and what makes a run repeatable.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/autopilot/Autopilot.h"
#include "app/sim/MatchSimulation.h"
#include "content/MatchScene.h"
#include "content/ShippedRemoteSettings.h"
#include "match/MatchEvents.h"
#include "net/TraceWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLines.h"

namespace {

using match::MatchEvent;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsEvent(const nlohmann::json& line, MatchEvent event) {
    return line.at("kind") == "event" && line.at("code") == match::CodeOf(event);
}

// A feed line that reports a capture, not the "released all" line that a rescue also sends.
bool IsCapture(const nlohmann::json& line) {
    if (!IsEvent(line, MatchEvent::BottomMessage)) return false;
    const auto& payload = line.at("payload");
    return payload.size() == 1 && payload[0].is_string() &&
           payload[0].get<std::string>().ends_with(match::texts::kCapturedMarker);
}

// `chase sim` as a person types it, in this process; the trace goes to `tracePath`, the JSON
// summary to `out`.
int Sim(std::vector<std::string> args, const std::filesystem::path& tracePath, std::string& err, std::string& out) {
    args.insert(args.begin(), {"chase", "sim", "--json", "--trace", tracePath.string()});
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = app::RunCommandLine(static_cast<int>(argv.size()), argv.data());
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
}

// The colour word of a pick-up notice of a key (`isKey`) or an item, or "" for another text.
std::string PickedUpColour(const nlohmann::json& line, bool isKey) {
    if (!IsEvent(line, MatchEvent::TopMessage) || line.at("payload").size() != 1 || !line.at("payload")[0].is_string())
        return {};
    const std::string text = line.at("payload")[0];
    const auto at = text.find(match::texts::kPickedUpMarker);
    const std::string kind = isKey ? " key" : " item";
    if (at == std::string::npos || !text.ends_with(kind)) return {};
    const std::size_t from = at + std::string(match::texts::kPickedUpMarker).size();
    return text.substr(from, text.size() - kind.size() - from);
}

// The seed was chosen for a match of the default game that has a start, captures, a rescue by
// one of the autopilots (the Release event, then its "released all" feed line) and a game-over.
// When the map, the bots or the autopilot change, the seed may need picking again:
//   build/app/chase sim --peers 3 --seed 1 --matches 40 --trace t.jsonl >/dev/null
//   grep -e '"kind":"match"' -e '"released all"' t.jsonl
// shows each seed's line followed by the rescue lines of its match; pick a seed that has some.
constexpr std::uint64_t kSeedWithARescue = 8;

TEST(EndToEnd, ThreeAutopilotsAndBotsPlayASeededMatchThroughStartCapturesARescueAndGameOver) {
    const testsupport::TempDir dir;
    const auto tracePath = dir.File("trace.jsonl");
    std::string err, out;
    ASSERT_EQ(Sim({"--peers", "3", "--seed", std::to_string(kSeedWithARescue)}, tracePath, err, out), 0) << err;
    const auto trace = testsupport::TraceLines(ReadFile(tracePath));

    // Index in the trace of the first start, capture, release, player's rescue and game-over;
    // -1 for none.
    long start = -1, capture = -1, release = -1, rescue = -1, over = -1;
    int captures = 0, releases = 0;
    std::set<std::string> keyColours, itemColours;  // picked up before the game-over
    std::map<int, long> releasedBy;  // sender -> index of its last Release, until its next event
    for (long i = 0; i < static_cast<long>(trace.size()); ++i) {
        const auto& line = trace[i];
        if (line.at("kind") != "event") continue;
        const int from = line.value("from", 0);
        if (IsEvent(line, MatchEvent::StartGame) && start < 0) start = i;
        if (IsCapture(line)) {
            if (capture < 0) capture = i;
            ++captures;
        }
        // A player's rescue: its Release, and next from the same sender the feed line that says so.
        // A bot's rescue raises the Release alone.
        if (releasedBy.contains(from) && rescue < 0 && IsEvent(line, MatchEvent::BottomMessage) &&
            line.at("payload") == nlohmann::json::array({match::texts::kReleasedAll}))
            rescue = releasedBy[from];
        releasedBy.erase(from);
        if (IsEvent(line, MatchEvent::Release)) {
            if (release < 0) release = i;
            ++releases;
            releasedBy[from] = i;
        }
        if (IsEvent(line, MatchEvent::GameOver) && over < 0) over = i;
        if (over < 0) {
            if (const std::string colour = PickedUpColour(line, true); !colour.empty()) keyColours.insert(colour);
            if (const std::string colour = PickedUpColour(line, false); !colour.empty()) itemColours.insert(colour);
        }
    }
    std::string missing;
    for (const auto& [index, what] :
         {std::pair{start, "start"}, std::pair{capture, "capture"}, std::pair{release, "release"},
          std::pair{rescue, "rescue by a player"}, std::pair{over, "game-over"}})
        if (index < 0) missing += std::string(missing.empty() ? "" : ", ") + what;
    ASSERT_TRUE(missing.empty()) << "seed " << kSeedWithARescue << ": the trace has no " << missing << " ("
                                 << captures << " captures, " << releases << " releases in " << trace.size()
                                 << " lines); if the game changed, pick another seed as the comment above says";

    // The start comes first and the game-over last; in between, a survivor may open the cage
    // whether or not anyone is in it, so captures and releases keep no order of their own.
    for (const auto& [index, what] : {std::pair{capture, "capture"}, std::pair{release, "release"},
                                      std::pair{rescue, "rescue"}}) {
        EXPECT_LT(start, index) << "a " << what << " before the start";
        EXPECT_LT(index, over) << "the game-over before the first " << what;
    }
    // The start names the match's hunters: three players give one, the other slot stays empty.
    const auto& slots = trace[start].at("payload");
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(std::multiset<int>({slots[0].get<int>(), slots[1].get<int>()}).count(match::kNoEnemy), 1u) << slots;
    // The summary counts what the match raised up to its end: every capture line and release,
    // the keys the side took and the items it collected.
    const auto summary = nlohmann::json::parse(out);
    EXPECT_EQ(summary.at("seed"), kSeedWithARescue);
    EXPECT_EQ(summary.at("captures"), captures);
    EXPECT_EQ(summary.at("releases"), releases);
    EXPECT_EQ(summary.at("keys"), keyColours.size());
    EXPECT_EQ(summary.at("items"), itemColours.size());
    EXPECT_EQ(summary.at("winner"), trace[over].at("payload")[0]);
    // Nothing of the match is raised after it is over, whoever raised it last.
    for (std::size_t i = over + 1; i < trace.size(); ++i)
        EXPECT_FALSE(IsCapture(trace[i]) || IsEvent(trace[i], MatchEvent::Release) ||
                     IsEvent(trace[i], MatchEvent::StartGame))
            << trace[i];
}

// A match of three autopilots on a jittery link, with every transform the host passes: two runs
// that drift apart anywhere, in a draw, a path or a message's delay, do not give the same lines.
std::string TraceWithTransforms(std::uint64_t seed) {
    // Short waits on both sides of the match: what is compared is the play, not the lobby.
    content::MatchSceneValues values;
    values.secondsBeforeStart = 5;
    values.gameSeconds = 20;
    std::ostringstream lines;
    net::TraceWriter trace(lines);
    trace.SetIncludeSync(true);
    app::SimulationSettings settings;
    settings.seed = seed;
    settings.peers = 3;
    settings.jitterSeconds = 0.02;
    settings.trace = &trace;
    settings.onMatchScene = [](engine::Engine& engine, int) { app::AttachAutopilot(engine); };
    app::MatchWatcher watcher;
    app::MatchSimulation(settings, content::MakeGameCatalog(content::DefaultMap(), values)).Run(watcher);
    return lines.str();
}

// The library's own run of a match as `chase sim` sets it up by default (the default game with
// the shipped match settings), with `change` made to its settings.
std::string SimulatedTrace(std::uint64_t seed, int peers, const std::function<void(app::SimulationSettings&)>& change) {
    std::ostringstream lines;
    net::TraceWriter trace(lines);
    app::SimulationSettings settings;
    settings.seed = seed;
    settings.peers = peers;
    settings.room = content::ShippedMatchSettings();
    settings.trace = &trace;
    change(settings);
    app::MatchWatcher watcher;
    app::MatchSimulation(settings, content::MakeGameCatalog(content::DefaultMap())).Run(watcher);
    return lines.str();
}

// What plays each player and the link it plays on are the command's to choose: by default the
// autopilot on the keys, with --touch the autopilot on the touch screen's buttons, with --idle
// nobody; --latency and --jitter in milliseconds. Each run is the very match the simulation
// plays with that choice, and no two of them are the same match.
TEST(EndToEnd, ThePlayAndLinkOptionsPlayTheMatchTheyChoose) {
    constexpr std::uint64_t kSeed = 23;
    const auto autopilot = [](bool touch) {
        return [touch](engine::Engine& engine, int) {
            app::AutopilotOptions options;
            options.touchScreen = touch;
            app::AttachAutopilot(engine, options);
        };
    };
    struct Mode {
        std::vector<std::string> options;
        std::function<void(app::SimulationSettings&)> change;
    };
    const Mode modes[] = {
        {{}, [&](app::SimulationSettings& s) { s.onMatchScene = autopilot(false); }},
        {{"--touch"}, [&](app::SimulationSettings& s) { s.onMatchScene = autopilot(true); }},
        {{"--idle"}, [](app::SimulationSettings&) {}},
        {{"--latency", "120", "--jitter", "40"},
         [&](app::SimulationSettings& s) {
             s.onMatchScene = autopilot(false);
             s.latencySeconds = 0.12;
             s.jitterSeconds = 0.04;
         }},
    };
    const testsupport::TempDir dir;
    std::vector<std::string> traces;
    for (const Mode& mode : modes) {
        std::string shown;
        for (const auto& o : mode.options) shown += o + " ";
        const auto tracePath = dir.File("trace" + std::to_string(traces.size()) + ".jsonl");
        std::vector<std::string> args = {"--peers", "2", "--seed", std::to_string(kSeed)};
        args.insert(args.end(), mode.options.begin(), mode.options.end());
        std::string err, out;
        ASSERT_EQ(Sim(args, tracePath, err, out), 0) << shown << err;
        traces.push_back(ReadFile(tracePath));
        EXPECT_TRUE(traces.back() == SimulatedTrace(kSeed, 2, mode.change)) << "'" << shown << "' played another match";
    }
    for (std::size_t a = 0; a < traces.size(); ++a)
        for (std::size_t b = a + 1; b < traces.size(); ++b)
            EXPECT_TRUE(traces[a] != traces[b]) << "seed " << kSeed << " plays modes " << a << " and " << b
                                                << " alike; pick another seed";
}

TEST(EndToEnd, TheSameSeedPlaysTheSameAutopilotMatchByteForByteAndAnotherSeedDoesNot) {
    constexpr std::uint64_t kSeed = 7;
    const std::string first = TraceWithTransforms(kSeed);
    // The players played: every one of them moved its character, so the runs have something to
    // differ in.
    std::map<int, std::set<std::string>> placesOf;  // actor -> positions it sent for its views
    std::set<int> ownViews;
    for (const auto& line : testsupport::TraceLines(first)) {
        if (line.at("kind") == "spawn" && !line.at("room_owned").get<bool>()) ownViews.insert(line.at("view").get<int>());
        if (line.at("kind") == "sync" && ownViews.contains(line.at("view").get<int>()))
            placesOf[line.at("from").get<int>()].insert(line.at("pos").dump());
    }
    for (int actor : {1, 2, 3}) EXPECT_GT(placesOf[actor].size(), 10u) << "player " << actor << " hardly moved";

    EXPECT_TRUE(first == TraceWithTransforms(kSeed)) << "the same seed gave another trace";
    EXPECT_FALSE(first == TraceWithTransforms(kSeed + 1)) << "another seed gave the same trace";
}

}  // namespace
