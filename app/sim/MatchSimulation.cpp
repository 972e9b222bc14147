#include "app/sim/MatchSimulation.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/sim/MatchObserver.h"
#include "content/MatchScene.h"
#include "engine/Engine.h"
#include "engine/VirtualRunner.h"
#include "match/MyGameManager.h"
#include "net/LoopbackNetwork.h"
#include "net/TraceWriter.h"
#include "start/GameSettings.h"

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
}  // namespace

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
    MatchObserver* observer = nullptr;
    double matchmakingLimit;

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
        runner.RunUntil(
            [&] {
                return std::all_of(engines.begin(), engines.end(), [&](auto& engine) {
                    const auto* manager = managerOf(*engine);
                    return !manager || manager->Winner().has_value();
                });
            },
            matchmakingLimit);
        for (auto& engine : engines)
            if (const auto* manager = managerOf(*engine); manager && manager->EndedBy())
                return std::string(match::ToString(*manager->EndedBy()));
        return "unknown";
    }

    void Expect(const std::function<bool()>& done, const std::string& what) {
        if (!runner.RunUntil(done, matchmakingLimit)) throw SimulationError(what);
    }
};

MatchSimulation::MatchSimulation(SimulationSettings settings, std::shared_ptr<const engine::Catalog> catalog)
    : settings_(std::move(settings)), catalog_(std::move(catalog)) {
    if (settings_.peers < 1 || settings_.peers > 8) throw std::invalid_argument("a match has 1 to 8 players");
}

MatchSimulation::~MatchSimulation() = default;

MatchSummary MatchSimulation::Run(MatchWatcher& watcher) {
    const auto wallStart = std::chrono::steady_clock::now();
    World world(settings_);

    for (int i = 0; i < settings_.peers; ++i) {
        engine::EngineConfig config = content::GameEngineConfig(catalog_, PeerSeed(settings_.seed, i));
        config.peerName = "peer" + std::to_string(i + 1);
        auto& engine = *world.engines.emplace_back(std::make_unique<engine::Engine>(config));
        if (settings_.log) World::Tap(engine.Log(), "p" + std::to_string(i + 1), settings_.log);
        platform::CurrentEngineScope current(engine);
        auto service = world.network.Attach(engine);
        service->SetAutomaticallySyncScene(true);
        start::GameSettings player;
        player._nickName = "Player" + std::to_string(i + 1);
        service->SetNickName(player.NickName());
        world.services.push_back(service);
        engine.LoadSceneNow(content::kStartScene);
        if (i == 0) {
            auto holder = engine.Scenes().CreateObject("MatchObserver");
            engine.Scenes().DontDestroyOnLoad(*holder);
            world.observer = &holder->AddComponent<MatchObserver>();
            world.observer->watcher = &watcher;
        }
        world.runner.Add(engine);
        service->Connect();
    }
    world.Expect(
        [&] {
            return std::all_of(world.services.begin(), world.services.end(), [](auto& s) { return s->IsConnected(); });
        },
        "the peers could not connect");

    net::PeerService& creator = *world.services.front();
    creator.CreateRoom(content::QuickPlayRoomOptions());
    world.Expect([&] { return creator.InRoom(); }, "the first player could not create a room");
    {
        platform::CurrentEngineScope current(*world.engines.front());
        creator.LoadScene(content::kMatchScene);
    }
    // Everyone asks at once, as players pressing quick play together would: one after another,
    // a slow link would keep the last of them out past the start.
    for (std::size_t i = 1; i < world.services.size(); ++i) world.services[i]->JoinRandomRoom();
    for (std::size_t i = 1; i < world.services.size(); ++i) {
        net::PeerService& joiner = *world.services[i];
        world.Expect([&] { return joiner.InRoom(); }, "player " + std::to_string(i + 1) + " could not join the room");
    }

    MatchObserver& observer = *world.observer;
    if (!world.runner.RunUntil([&] { return observer.PlayersAtStart() || observer.Result(); }, settings_.timeLimitSeconds))
        throw SimulationError("the match did not start within " + std::to_string(int(settings_.timeLimitSeconds)) +
                              " seconds of game time");
    if (const auto seated = observer.PlayersAtStart(); seated && *seated < settings_.peers)
        throw SimulationError("the match started with " + std::to_string(*seated) + " of the " +
                              std::to_string(settings_.peers) + " players in the room; the others joined too late");
    if (!world.runner.RunUntil([&] { return observer.Result().has_value(); }, settings_.timeLimitSeconds))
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
    summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return summary;
}

}  // namespace app
