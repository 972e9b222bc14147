// The cost of an engine frame in scenes that mostly stand still: the match scene's map with a few
// characters walking about, and a field of fixed boxes with one body moving over it. Each frame is
// 0.02 s, exactly one physics step.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/MatchScene.h"
#include "engine/Engine.h"
#include "platform/Collider.h"
#include "platform/RigidBody.h"

namespace {

using platform::Handle;
using platform::SceneObject;
using platform::Vec3;

constexpr float kFrameSeconds = 0.02f;

/// Moves each object a little around where it started, a different phase for each.
struct Walkers {
    std::vector<Handle<SceneObject>> objects;
    std::vector<Vec3> homes;
    int frame = 0;

    void Add(Handle<SceneObject> object) {
        homes.push_back(object->Position());
        objects.push_back(std::move(object));
    }
    void Step() {
        ++frame;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const float phase = 0.05f * static_cast<float>(frame) + static_cast<float>(i);
            objects[i]->SetPosition(homes[i] + Vec3{std::cos(phase), 0, std::sin(phase)} * 1.5f);
        }
    }
};

// The match scene without a network: the match manager waits, the map stands still, and the
// characters from the game's templates (first argument: how many) stand at the spawn points;
// the first few of them (second argument) are moved by hand as gameplay would move them.
void BM_MatchSceneFrame(benchmark::State& state) {
    engine::Engine eng(content::GameEngineConfig(content::MakeGameCatalog(content::DefaultMap()), 1));
    if (!eng.LoadSceneNow(content::kMatchScene)) {
        state.SkipWithError("the match scene did not load");
        return;
    }
    Walkers walkers;
    const char* kinds[] = {"Player", "EnemyAI", "PlayerAI"};
    const int characters = static_cast<int>(state.range(0));
    const int walking = static_cast<int>(state.range(1));
    for (int i = 0; i < characters; ++i) {
        const std::string spawn = (i % 2 ? "EnemySpawn " : "SurvivorSpawn ") + std::to_string(i / 2 + 1);
        auto at = eng.Scenes().FindByName(spawn);
        const Vec3 place = at ? at->Position() : Vec3{static_cast<float>(i) * 2, 0, 0};
        auto character = eng.Scenes().Instantiate(kinds[i % 3], {place.x, 0, place.z}, {});
        if (i < walking) walkers.Add(std::move(character));
    }
    eng.Frame(kFrameSeconds);  // start pass
    for (auto _ : state) {
        walkers.Step();
        eng.Frame(kFrameSeconds);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchSceneFrame)
    ->ArgNames({"characters", "walking"})
    ->Args({3, 3})
    ->Args({8, 8})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Unit(benchmark::kMicrosecond);

// A grid of fixed boxes in groups of a few parents, as a map is built, and one kinematic capsule
// walking across it.
void BM_StaticFieldFrame(benchmark::State& state) {
    engine::EngineConfig config;
    engine::Engine eng(config);
    const int side = static_cast<int>(state.range(0));
    for (int row = 0; row < side; ++row) {
        auto group = eng.Scenes().CreateObject("Row " + std::to_string(row));
        group->SetPosition({0, 0, static_cast<float>(row) * 3});
        for (int col = 0; col < side; ++col) {
            auto cell = eng.Scenes().CreateObject("Box");
            cell->SetParent(group, false);
            cell->SetLocalPosition({static_cast<float>(col) * 3, 0.5f, 0});
            cell->AddComponent<platform::BoxCollider>().SetSize({2, 1, 2});
        }
    }
    auto walker = eng.Scenes().CreateObject("Walker");
    walker->SetPosition({1.5f, 1, 1.5f});
    auto& body = walker->AddComponent<platform::RigidBody>();
    body.SetKinematic(true);
    walker->AddComponent<platform::CapsuleCollider>();
    Walkers walkers;
    walkers.Add(walker);
    eng.Frame(kFrameSeconds);
    for (auto _ : state) {
        walkers.Step();
        eng.Frame(kFrameSeconds);
    }
    state.counters["colliders"] = side * side;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StaticFieldFrame)->Arg(10)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
