// Navigation on the default map: building its mesh (the Recast build, once per process, and each
// peer's own mesh from it), and one frame's path and agent updates for seven bots as a match has
// them (one enemy chasing a survivor, re-aimed every frame, and six survivors walking to random
// way points, each choosing a new one as it arrives). Target: the seven agents' frame within a
// few tens of microseconds.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "content/DefaultMap.h"
#include "content/Layers.h"
#include "content/MapBuilder.h"
#include "engine/Engine.h"
#include "engine/navigation/NavigationSystem.h"
#include "platform/NavigationAgent.h"

namespace {

using platform::NavigationAgent;
using platform::Vec3;

struct MapEngine {
    MapEngine() {
        engine::EngineConfig config;
        config.layers = content::GameLayers();
        eng = std::make_unique<engine::Engine>(config);
        map = content::BuildMap(*eng, content::LoadMapData(content::DefaultMapJson()));
    }
    std::unique_ptr<engine::Engine> eng;
    content::BuiltMap map;
};

// The Recast build itself, as the first peer of a process runs it.
void BM_BakeDefaultMapMesh(benchmark::State& state) {
    MapEngine world;
    engine::NavMeshSources sources;
    sources.root = world.map.root;
    sources.walkable = {world.map.floor};
    for (const auto& door : world.map.doors) sources.doors.push_back(door.object);
    const engine::NavMeshSettings settings;
    const engine::NavGeometry geometry = engine::GatherNavGeometry(sources, settings);
    for (auto _ : state) benchmark::DoNotOptimize(engine::BakeNavMesh(geometry, settings, false));
}
BENCHMARK(BM_BakeDefaultMapMesh)->Unit(benchmark::kMillisecond);

// What each peer pays when the match scene loads: gathering the map's colliders, and its own
// mesh from the build the process made already.
void BM_BuildDefaultMapMeshForAPeer(benchmark::State& state) {
    MapEngine world;
    for (auto _ : state) {
        if (!content::BuildNavigationMesh(*world.eng, world.map)) {
            state.SkipWithError("the mesh was not built");
            return;
        }
    }
}
BENCHMARK(BM_BuildDefaultMapMeshForAPeer)->Unit(benchmark::kMicrosecond);

void BM_SevenAgentsFrame(benchmark::State& state) {
    MapEngine world;
    if (!content::BuildNavigationMesh(*world.eng, world.map)) {
        state.SkipWithError("the mesh was not built");
        return;
    }
    engine::Engine& eng = *world.eng;
    std::vector<Vec3> wayPoints;
    for (const auto& w : world.map.wayPoints) wayPoints.push_back(w->Position());
    std::vector<NavigationAgent*> agents;
    for (int i = 0; i < 7; ++i) {
        auto object = eng.Scenes().CreateObject("Bot");
        object->SetPosition(wayPoints[static_cast<std::size_t>(i * 2) % wayPoints.size()]);
        auto& agent = object->AddComponent<NavigationAgent>();
        agent.speed = i == 0 ? 2 : 4;
        agent.autoBraking = false;
        agent.updateRotation = false;
        agents.push_back(&agent);
    }
    constexpr float kFrame = 1.0f / 60;
    eng.NavigationImpl().Step(kFrame);  // every agent takes up its place
    for (auto _ : state) {
        // The enemy re-aims at its quarry every frame; the others pick a way point on arrival.
        agents[0]->SetDestination(agents[1]->Object().Position());
        for (std::size_t i = 1; i < agents.size(); ++i)
            if (!agents[i]->PathPending() && agents[i]->RemainingDistance() <= 0.5f)
                agents[i]->SetDestination(wayPoints[static_cast<std::size_t>(
                    eng.Random().Range(0, static_cast<int>(wayPoints.size())))]);
        eng.NavigationImpl().Step(kFrame);
        benchmark::DoNotOptimize(agents[0]->DesiredVelocity());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SevenAgentsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
