// The cost of the engine's component passes in a frame: many objects, each with a few components
// as gameplay objects have them (a networked object's view and transform synchroniser, a
// behaviour with frame hooks, one that overrides none), and a share of inactive objects whose
// components wait to start, as hidden menus and pooled objects do. No physics bodies and no
// network, so what is measured is the start pass, the hook passes and the end-of-frame tidying.

#include <benchmark/benchmark.h>

#include <deque>
#include <string>

#include "engine/Engine.h"
#include "platform/NetworkView.h"
#include "platform/TransformSync.h"

namespace {

constexpr float kFrameSeconds = 0.02f;
/// One object in this many is inactive from the start.
constexpr int kInactiveEvery = 10;

/// A behaviour with a little work in its frame hooks.
class Ticker : public platform::Component {
public:
    int frames = 0;

protected:
    void OnFrame() override { ++frames; }
    void OnLateFrame() override { benchmark::DoNotOptimize(frames); }
};

/// A component with no per-frame work at all.
class Marker : public platform::Component {};

// First argument: how many objects. Second: 1 to also destroy one object and make a new one every
// frame, so that the registry's tidying has work too.
void BM_ComponentFrame(benchmark::State& state) {
    engine::Engine eng;
    const int objects = static_cast<int>(state.range(0));
    const bool churn = state.range(1) != 0;
    auto build = [&eng](int i) {
        auto object = eng.Scenes().CreateObject("Object " + std::to_string(i));
        object->AddComponent<platform::NetworkView>();
        object->AddComponent<platform::TransformSync>();
        object->AddComponent<Ticker>();
        object->AddComponent<Marker>();
        if (i % kInactiveEvery == 0) object->SetActive(false);
        return object;
    };
    std::deque<platform::Handle<platform::SceneObject>> live;
    for (int i = 0; i < objects; ++i) live.push_back(build(i));
    eng.Frame(kFrameSeconds);  // start pass
    int next = objects;
    for (auto _ : state) {
        if (churn) {
            eng.Scenes().Destroy(*live.front());
            live.pop_front();
            live.push_back(build(next++));
        }
        eng.Frame(kFrameSeconds);
    }
    state.counters["components"] = static_cast<double>(eng.Lifecycle().Count());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComponentFrame)
    ->ArgNames({"objects", "churn"})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
