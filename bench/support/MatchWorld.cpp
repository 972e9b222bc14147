/*
 * Builds one game peer on a loopback network and steps it frame by frame in virtual time. The
 * constructor ties the runner's clock to the network, creates the engine, attaches the optional
 * recorder, loads the start scene and hands the engine to the runner; from then on Frame moves
 * everything forward. RunToMatchStart repeats Frame until the match manager reports its running
 * phase. Engine, network, runner and profile folder live together in Parts, whose destructor takes
 * them down in a fixed order.
 */
#include "bench/support/MatchWorld.h"

#include <stdlib.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/autopilot/Autopilot.h"
#include "app/sim/MatchSimulation.h"
#include "app/sim/SimulatedPerson.h"
#include "content/MatchScene.h"
#include "content/ShippedRemoteSettings.h"
#include "content/bake/BakedNavMesh.h"
#include "engine/Engine.h"
#include "engine/VirtualRunner.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/replay/WorkRecorder.h"
#include "match/MyGameManager.h"
#include "net/LoopbackNetwork.h"

namespace bench {

namespace {
// The device profile lives in a folder of its own, gone with the world.
std::filesystem::path MakeProfileFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string, and afterwards it holds the path of the folder created.
    std::string pattern = (std::filesystem::temp_directory_path() / "chase-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    return pattern;
}

// The lookup goes by the current engine, so the scope must be open around it. Callers have to
// expect null.
const match::MyGameManager* Manager(engine::Engine& engine) {
    platform::CurrentEngineScope current(engine);
    return match::MyGameManager::Existing();
}
}  // namespace

struct MatchWorld::Parts {
    explicit Parts(std::uint64_t seed) : network(net::LoopbackConfig{seed, net::LinkSettings{0.03, 0}}) {}
    // The engine leaves the runner before it is destroyed, and the folder goes last because the
    // engine was given a path inside it. A failed removal lands in the error code instead of
    // throwing from a destructor.
    ~Parts() {
        if (engine) runner.Remove(*engine);
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(profiles, ignored);
    }
    std::filesystem::path profiles = MakeProfileFolder();
    net::LoopbackNetwork network;
    engine::VirtualRunner runner;
    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<net::PeerService> service;
};

std::shared_ptr<const engine::Catalog> MatchWorld::GameCatalog() {
    // The benchmarks play as `chase` does, with the navigation mesh the build made.
    static const std::shared_ptr<const engine::Catalog> catalog = [] {
        // The mesh is offered before the catalog is made. The static's initialiser runs once, and
        // later calls share the result.
        content::OfferBuiltDefaultNavMesh();
        return content::MakeGameCatalog(content::DefaultMap());
    }();
    return catalog;
}

MatchWorld::MatchWorld(MatchWorldOptions options, std::shared_ptr<const engine::Catalog> catalog)
    : parts_(std::make_unique<Parts>(options.seed)), options_(options) {
    Parts& p = *parts_;
    // Capturing the reference is sound because Parts sits on the heap and owns the runner that
    // keeps this callback.
    p.runner.OnTime([&p](double now) { p.network.AdvanceTo(now); });
    engine::EngineConfig config = content::GameEngineConfig(std::move(catalog), options.seed);
    config.peerName = "peer1";
    config.profileFolder = p.profiles / "p1";
    p.engine = std::make_unique<engine::Engine>(config);
    engine::Engine& eng = *p.engine;
    if (options.recorder) {
        eng.PhysicsImpl().SetRecorder(options.recorder);
        eng.NavigationImpl().SetRecorder(options.recorder);
    }
    platform::CurrentEngineScope current(eng);
    p.service = p.network.Attach(eng);
    p.service->SetAutomaticallySyncScene(true);
    eng.LoadSceneNow(content::kStartScene);
    app::PresetStartScreen(eng, content::ShippedMatchSettings());  // as chase sim plays it
    auto holder = eng.Scenes().CreateObject("SimulatedPlayer");
    // The start scene gives way to the match scene later; the simulated person has to outlive that
    // change.
    eng.Scenes().DontDestroyOnLoad(*holder);
    auto& person = holder->AddComponent<app::SimulatedPerson>();
    person.name = "Player1";
    person.mayPlay = true;
    if (!options.idle) person.onMatchScene = [&eng] { app::AttachAutopilot(eng); };
    p.runner.Add(eng);
}

MatchWorld::~MatchWorld() = default;

engine::Engine& MatchWorld::Engine() { return *parts_->engine; }

void MatchWorld::Frame() {
    if (options_.recorder) options_.recorder->MarkFrame();
    const std::int64_t before = parts_->engine->Clock().FrameCount();
    // The run ends as soon as the frame count differs from the one read above.
    parts_->runner.RunUntil([&] { return parts_->engine->Clock().FrameCount() != before; }, 1.0);
    ++frames_;
}

void MatchWorld::RunToMatchStart(double limitSeconds) {
    engine::Engine& eng = *parts_->engine;
    // Time is counted in nominal frames: at a target of 60 a second, a limit of 120 s allows about
    // 7200 of them.
    const double frame = 1.0 / eng.Clock().TargetFrameRate();
    for (double t = 0; t < limitSeconds; t += frame) {
        const auto* manager = Manager(eng);
        if (manager && manager->CurrentPhase() == match::MyGameManager::Phase::Running) return;
        Frame();
    }
    throw std::runtime_error("the match did not start within " + std::to_string(limitSeconds) + " s of game time");
}

bool MatchWorld::MatchOver() {
    const auto* manager = Manager(*parts_->engine);
    return manager && manager->Winner().has_value();
}

}  // namespace bench
