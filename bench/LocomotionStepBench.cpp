// The cost of the locomotion controller on the default map: one engine frame of 0.02 s, exactly
// one physics step, with one character that the controller walks about (into walls and along
// them), against the same frame with the character standing still under the controller.

#include <benchmark/benchmark.h>

#include <memory>

#include "content/DefaultMap.h"
#include "content/Layers.h"
#include "content/MapBuilder.h"
#include "content/MapData.h"
#include "engine/Engine.h"
#include "platform/Collider.h"
#include "platform/LocomotionController.h"
#include "platform/RigidBody.h"

namespace {

constexpr float kFrameSeconds = 0.02f;

void BM_LocomotionStepOnDefaultMap(benchmark::State& state) {
    engine::EngineConfig config;
    config.layers = content::GameLayers();
    engine::Engine eng(config);
    content::BuildMap(eng, content::LoadMapData(content::DefaultMapJson()));
    auto walker = eng.Scenes().CreateObject("Walker");
    walker->SetPosition({-23, 0, -23});
    walker->AddComponent<platform::RigidBody>().SetKinematic(true);
    walker->AddComponent<platform::CapsuleCollider>().SetCenter({0, 1, 0});
    auto& controller = walker->AddComponent<platform::LocomotionController>();
    const bool walking = state.range(0) != 0;
    controller.SetSpeed(walking ? 6.0f : 0.0f, walking ? 6.0f : 0.0f);
    eng.Frame(kFrameSeconds);  // start pass
    // Without a camera, "Vertical" walks ahead and "Horizontal" steps aside; the pattern turns
    // a quarter every 2 s, so the walk meets walls and slides along them.
    const float pattern[4][2] = {{0, 1}, {1, 0.5f}, {0, -1}, {-1, -0.5f}};
    int frame = 0;
    for (auto _ : state) {
        const auto& axes = pattern[(frame++ / 100) % 4];
        eng.Input().SetAxis("Horizontal", axes[0]);
        eng.Input().SetAxis("Vertical", axes[1]);
        eng.Frame(kFrameSeconds);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocomotionStepOnDefaultMap)->ArgName("walking")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
