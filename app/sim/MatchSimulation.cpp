#include "app/sim/MatchSimulation.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <set>
#include <system_error>

#include "app/sim/MatchObserver.h"
#include "app/sim/SimulatedPerson.h"
#include "content/MatchScene.h"
#include "engine/Engine.h"
#include "engine/VirtualRunner.h"
#include "match/MyGameManager.h"
#include "net/LoopbackNetwork.h"
#include "net/TraceWriter.h"
#include "start/StartManager.h"

namespace app {

namespace {
// Each peer draws from its own generator; its seed is mixed from the match's so that peers of
// one match, and the same peer in neighbouring matches, do not share draws.
std::uint64_t PeerSeed(std::uint64_t matchSeed, int peer) {
    std::uint64_t z = matchSeed + 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(peer + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Matchmaking is quick: a step of it (connecting, creating or joining the room) that has not
// happened within this many virtual seconds, plus a few round trips of the link, is not coming.
constexpr double kMatchmakingLimitSeconds = 10;
constexpr double kMatchmakingRoundTrips = 4;

// The run's own device profiles, gone with the run (unless the caller gave the folder).
class RunFolder {
public:
    explicit RunFolder(const std::filesystem::path& given) : path_(given) {
        if (!path_.empty()) return;
        std::string pattern = (std::filesystem::temp_directory_path() / "chase-sim-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
        owned_ = true;
    }
    ~RunFolder() {
        std::error_code ignored;
        if (owned_) std::filesystem::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    /// Made for this run and removed with it: nothing in it needs to outlive a crash.
    bool Owned() const { return owned_; }

private:
    std::filesystem::path path_;
    bool owned_ = false;
};
}  // namespace

void PresetStartScreen(engine::Engine& engine, const start::MatchRoomSettings& room) {
    auto holder = engine.Scenes().FindByName("StartManager");
    auto* screen = holder ? holder->GetComponent<start::StartManager>().Get() : nullptr;
    if (!screen) return;
    screen->enemySpeed = room.enemySpeed;
    screen->enemyAiSpeed = room.enemyAiSpeed;
    screen->playerSpeed = room.playerSpeed;
    screen->playerAiSpeed = room.playerAiSpeed;
    screen->TimeToStart = room.TimeToStart;
}

std::string Problem(const SimulationSettings& settings) {
    if (settings.peers < 1 || settings.peers > 8) return "a match has 1 to 8 players";
    std::set<int> going;
    for (const auto* list : {&settings.leaves, &settings.crashes})
        for (const Departure& d : *list) {
            const std::string who = "player " + std::to_string(d.actor);
            if (d.actor < 1 || d.actor > settings.peers)
                return who + " is not in a room of " + std::to_string(settings.peers);
            if (!std::isfinite(d.seconds) || d.seconds < 0) return who + " cannot go at a match time below 0 s";
            if (!going.insert(d.actor).second) return who + " can leave or crash only once";
        }
    if (static_cast<int>(going.size()) == settings.peers)
        return "every player leaves or crashes: one must stay to see the match end";
    if (!(settings.silentClientTimeoutSeconds >= 0)) return "the silent client time-out is below 0 s";
    return {};
}

struct MatchSimulation::World {
    explicit World(const SimulationSettings& settings)
        : network(net::LoopbackConfig{settings.seed, net::LinkSettings{settings.latencySeconds, settings.jitterSeconds}}),
          matchmakingLimit(kMatchmakingLimitSeconds +
                           kMatchmakingRoundTrips * 2 * (settings.latencySeconds + settings.jitterSeconds)) {
        runner.OnTime([this](double now) { network.AdvanceTo(now); });
        if (settings.trace) network.SetTrace(settings.trace);
        if (settings.log) Tap(network.HostLog(), "host", settings.log);
    }
    ~World() {
        for (auto& engine : engines) runner.Remove(*engine);
    }

    net::LoopbackNetwork network;
    engine::VirtualRunner runner;
    // Engines go before the network they are attached to.
    std::vector<std::unique_ptr<engine::Engine>> engines;
    std::vector<std::shared_ptr<net::PeerService>> services;
    std::vector<MatchObserver*> observers;
    std::vector<SimulatedPerson*> persons;
    /// Peers whose app died; their link closes for the host at the time noted.
    std::vector<std::optional<double>> crashedLinkClosesAt;
    std::vector<bool> linkClosed;
    double silentTimeout = 10;
    double matchmakingLimit;

    bool Live(std::size_t peer) const { return !crashedLinkClosesAt[peer] && !persons[peer]->LeftMidMatch(); }

    /// Something the simulation itself must do between frames: stop a crashed peer, or close its
    /// link once the room's time-out for it has passed.
    bool CrashWorkDue() const {
        for (std::size_t i = 0; i < persons.size(); ++i) {
            if (!crashedLinkClosesAt[i] && persons[i]->CrashDue()) return true;
            if (crashedLinkClosesAt[i] && !linkClosed[i] && runner.Now() >= *crashedLinkClosesAt[i]) return true;
        }
        return false;
    }
    void DoCrashWork() {
        for (std::size_t i = 0; i < persons.size(); ++i) {
            if (!crashedLinkClosesAt[i] && persons[i]->CrashDue()) {
                // No goodbye, no last frame: the engine simply stops.
                runner.Remove(*engines[i]);
                crashedLinkClosesAt[i] = runner.Now() + silentTimeout;
            }
            if (crashedLinkClosesAt[i] && !linkClosed[i] && runner.Now() >= *crashedLinkClosesAt[i]) {
                network.Cut(*services[i]);
                linkClosed[i] = true;
            }
        }
    }
    /// Runs until `done`, seeing to crashes on the way; false when `limitSeconds` passed first.
    bool RunWithCrashes(const std::function<bool()>& done, double limitSeconds) {
        const double deadline = runner.Now() + limitSeconds;
        while (!done()) {
            const double left = deadline - runner.Now();
            if (left <= 0) return false;
            if (!runner.RunUntil([&] { return done() || CrashWorkDue(); }, left) && !done()) return false;
            DoCrashWork();
        }
        return true;
    }

    // The game switches a log's output off when its match starts; the tap still sees every line.
    static void Tap(engine::RecordingLog& log, const std::string& who, const decltype(SimulationSettings::log)& sink) {
        for (const auto& line : log.Lines()) sink(who, line);
        log.SetTap([&sink, who](const engine::RecordingLog::Line& line) { sink(who, line); });
    }

    /// Why the match ended, as the peer whose game-over decided it recorded it. Events reach every
    /// peer in the order the room passed them on, so that peer sees its own arrive first; the
    /// others may still be waiting for it, so this runs until every manager has seen the end.
    std::string DecidingReason() {
        auto managerOf = [](engine::Engine& engine) {
            platform::CurrentEngineScope current(engine);
            return match::MyGameManager::Existing();
        };
        RunWithCrashes(
            [&] {
                for (std::size_t i = 0; i < engines.size(); ++i) {
                    if (!Live(i)) continue;
                    const auto* manager = managerOf(*engines[i]);
                    if (manager && !manager->Winner().has_value()) return false;
                }
                return true;
            },
            matchmakingLimit);
        for (std::size_t i = 0; i < engines.size(); ++i)
            if (const auto* manager = Live(i) ? managerOf(*engines[i]) : nullptr; manager && manager->EndedBy())
                return std::string(match::ToString(*manager->EndedBy()));
        return "unknown";
    }

    void Expect(const std::function<bool()>& done, const std::string& what) {
        if (!RunWithCrashes(done, matchmakingLimit)) throw SimulationError(what);
    }
};

MatchSimulation::MatchSimulation(SimulationSettings settings, std::shared_ptr<const engine::Catalog> catalog)
    : settings_(std::move(settings)), catalog_(std::move(catalog)) {
    if (const std::string problem = Problem(settings_); !problem.empty()) throw std::invalid_argument(problem);
}

MatchSimulation::~MatchSimulation() = default;

MatchSummary MatchSimulation::Run(MatchWatcher& watcher) {
    const auto wallStart = std::chrono::steady_clock::now();
    const RunFolder profiles(settings_.profilesFolder);
    World world(settings_);
    world.silentTimeout = settings_.silentClientTimeoutSeconds;
    const int peers = settings_.peers;

    for (int i = 0; i < peers; ++i) {
        const std::string tag = "p" + std::to_string(i + 1);
        engine::EngineConfig config = content::GameEngineConfig(catalog_, PeerSeed(settings_.seed, i));
        config.peerName = "peer" + std::to_string(i + 1);
        config.profileFolder = profiles.Path() / tag;
        // Matches played at once would otherwise queue on the disk's journal for every flush.
        config.flushProfileWrites = !profiles.Owned();
        auto& engine = *world.engines.emplace_back(std::make_unique<engine::Engine>(config));
        if (settings_.log) World::Tap(engine.Log(), tag, settings_.log);
        platform::CurrentEngineScope current(engine);
        auto service = world.network.Attach(engine);
        // The app's network settings, as the device's build has them.
        service->SetAutomaticallySyncScene(true);
        world.services.push_back(service);
        engine.LoadSceneNow(content::kStartScene);
        PresetStartScreen(engine, settings_.room);
        auto holder = engine.Scenes().CreateObject("SimulatedPlayer");
        engine.Scenes().DontDestroyOnLoad(*holder);
        world.observers.push_back(&holder->AddComponent<MatchObserver>());
        auto& person = holder->AddComponent<SimulatedPerson>();
        person.name = "Player" + std::to_string(i + 1);
        if (settings_.onMatchScene)
            person.onMatchScene = [hook = settings_.onMatchScene, &engine, i] { hook(engine, i); };
        world.persons.push_back(&person);
        world.crashedLinkClosesAt.emplace_back();
        world.linkClosed.push_back(false);
        world.runner.Add(engine);
    }

    // The first player finds no room and creates one; the others then press play at once, as
    // friends starting together would: one after another, a slow link would keep the last of
    // them out past the start.
    world.persons.front()->mayPlay = true;
    auto& creator = *world.services.front();
    world.Expect([&] { return creator.InRoom() || !world.persons.front()->Refused().empty(); },
                 "the first player could not create a room");
    for (auto* person : world.persons)
        if (!person->Refused().empty()) throw SimulationError("the name entry refused " + person->name + ": " + person->Refused());
    for (auto* person : world.persons) person->mayPlay = true;
    for (std::size_t i = 1; i < world.services.size(); ++i) {
        net::PeerService& joiner = *world.services[i];
        world.Expect([&] { return joiner.InRoom(); }, "player " + std::to_string(i + 1) + " could not join the room");
    }

    // Who goes when is given by actor number, which the room handed out as it let players in.
    std::optional<std::size_t> watched;
    for (int i = 0; i < peers; ++i) {
        const int actor = world.services[i]->LocalActorNumber();
        bool goes = false;
        for (const Departure& d : settings_.leaves)
            if (d.actor == actor) world.persons[i]->leaveAfterSeconds = d.seconds, goes = true;
        for (const Departure& d : settings_.crashes)
            if (d.actor == actor) world.persons[i]->crashAfterSeconds = d.seconds, goes = true;
        if (!goes && !watched) watched = i;
    }
    if (!watched) throw SimulationError("no player stays to the end of the match");
    MatchObserver& observer = *world.observers[*watched];
    observer.watcher = &watcher;

    if (!world.RunWithCrashes([&] { return observer.PlayersAtStart() || observer.Result(); }, settings_.timeLimitSeconds))
        throw SimulationError("the match did not start within " + std::to_string(int(settings_.timeLimitSeconds)) +
                              " seconds of game time");
    if (const auto seated = observer.PlayersAtStart(); seated && *seated < peers)
        throw SimulationError("the match started with " + std::to_string(*seated) + " of the " +
                              std::to_string(peers) + " players in the room; the others joined too late");
    if (!world.RunWithCrashes([&] { return observer.Result().has_value(); }, settings_.timeLimitSeconds))
        throw SimulationError("the match did not end within " + std::to_string(int(settings_.timeLimitSeconds)) +
                              " seconds of game time");

    MatchSummary summary;
    summary.seed = settings_.seed;
    summary.winner = observer.Result()->winner;
    summary.reason = world.DecidingReason();
    summary.matchSeconds = observer.Result()->matchSeconds;
    summary.captures = observer.Captures();
    summary.releases = observer.Releases();
    summary.keys = observer.Keys();
    summary.items = observer.Items();

    // Everyone still playing leaves the game-over screen for the start screen.
    for (auto* person : world.persons) person->goHome = true;
    world.Expect(
        [&] {
            for (std::size_t i = 0; i < world.persons.size(); ++i)
                if (!world.crashedLinkClosesAt[i] && !world.persons[i]->Home()) return false;
            return true;
        },
        "the players could not get back to the start screen after the match");
    summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return summary;
}

}  // namespace app
