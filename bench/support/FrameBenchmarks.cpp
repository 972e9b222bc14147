/*
 * Measures what a frame of a seeded match costs in the full engine, and what the same window of
 * frames costs when its recorded physics and navigation calls are replayed bare. Both benchmarks
 * bring their world to the start of the window untimed, then time kWindowFrames frames by hand.
 * Two per-seed stores outlive a single benchmark call: the recordings, made on first use, and the
 * engine's fastest frame costs. The replay benchmark reads those costs for its ratio, so the
 * engine benchmark has to run first in the same process for that counter to appear.
 */
#include "bench/support/FrameBenchmarks.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "bench/support/BareReplay.h"
#include "bench/support/MatchWorld.h"
#include "engine/replay/WorkRecorder.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

/// frame_us_min of MatchFrame by seed, for the ratio.
std::map<std::int64_t, double>& MatchFrameCosts() {
    static std::map<std::int64_t, double> costs;
    return costs;
}

/// A world of `seed` at the first frame of the window. The window must lie inside the match.
std::unique_ptr<MatchWorld> WorldAtWindow(std::uint64_t seed, engine::WorkRecorder* recorder) {
    auto world = std::make_unique<MatchWorld>(MatchWorldOptions{seed, false, recorder}, MatchWorld::GameCatalog());
    world->RunToMatchStart();
    for (int i = 0; i < kWarmupFrames; ++i) world->Frame();
    return world;
}

// Kept whole because each replay reads the recording by reference while it runs.
struct Recorded {
    engine::WorkRecorder recorder;
    int firstFrame = 0;  ///< the window's first frame mark
    bool matchEndedEarly = false;
};

// Records a seed's window once and returns the cached result afterwards, so repeated benchmark
// calls replay the same work.
const Recorded& RecordingOf(std::uint64_t seed) {
    static std::map<std::uint64_t, std::unique_ptr<Recorded>> recordings;
    auto& slot = recordings[seed];
    if (!slot) {
        slot = std::make_unique<Recorded>();
        auto world = WorldAtWindow(seed, &slot->recorder);
        // Read before the window runs: with 500 frames done and a window of 100, the replay covers
        // marks 500 to 600.
        slot->firstFrame = static_cast<int>(world->Frames());
        for (int i = 0; i < kWindowFrames; ++i) {
            world->Frame();
            slot->matchEndedEarly = slot->matchEndedEarly || world->MatchOver();
        }
        world->Frame();  // marks the end of the window
    }
    return *slot;
}

}  // namespace

void MatchFrame(benchmark::State& state) {
    const auto seed = static_cast<std::uint64_t>(state.range(0));
    double seconds = 0, fastest = 0;
    bool endedEarly = false;
    for (auto _ : state) {
        // Each iteration needs a new world, since running the window moves the match past it.
        auto world = WorldAtWindow(seed, nullptr);
        const auto start = Clock::now();
        for (int i = 0; i < kWindowFrames; ++i) world->Frame();
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        endedEarly = endedEarly || world->MatchOver();
        state.SetIterationTime(took);
        seconds += took;
        // Zero means no sample yet, so the first time is taken as it is.
        fastest = fastest > 0 ? std::min(fastest, took) : took;
    }
    if (endedEarly) state.SkipWithError("the match ended inside the window: pick another seed");
    // Mean over all iterations: 0.6 s in 3 iterations of 100 frames gives 2000 microseconds per
    // frame.
    const double frameMicros = 1e6 * seconds / static_cast<double>(state.iterations()) / kWindowFrames;
    // Keyed by the raw benchmark argument, which BareReplayFrame looks up again; a later run for
    // the same seed overwrites it.
    MatchFrameCosts()[state.range(0)] = 1e6 * fastest / kWindowFrames;
    state.counters["frame_us"] = frameMicros;
    state.counters["frame_us_min"] = 1e6 * fastest / kWindowFrames;
}

void BareReplayFrame(benchmark::State& state) {
    const auto seed = static_cast<std::uint64_t>(state.range(0));
    const Recorded& recorded = RecordingOf(seed);
    if (recorded.matchEndedEarly) {
        state.SkipWithError("the match ended inside the window: pick another seed");
        return;
    }
    const auto& recording = recorded.recorder.Result();
    const int first = recorded.firstFrame, last = first + kWindowFrames;
    double seconds = 0, fastest = 0, drift = 0;
    std::size_t driftSamples = 0;
    BareReplay::Hits hits;
    for (auto _ : state) {
        BareReplay replay(recording);
        // Replays everything before the window untimed, so the worlds hold the state the timed
        // calls expect.
        replay.RunTo(first);
        const auto start = Clock::now();
        replay.RunTo(last);
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        fastest = fastest > 0 ? std::min(fastest, took) : took;
        drift = replay.MeanDrift();
        driftSamples = replay.DriftSamples();
        // Overwritten each iteration, not summed. The shares count calls since the start of the
        // recording, not just the window's.
        hits = replay.HitShares();
    }
    const double frameMicros = 1e6 * seconds / static_cast<double>(state.iterations()) / kWindowFrames;
    state.counters["frame_us"] = frameMicros;
    state.counters["frame_us_min"] = 1e6 * fastest / kWindowFrames;
    const ReplayCounts counts = BareReplay::Count(recording, first, last);
    // Averages may be fractional: 150 sweeps over 100 frames show as 1.5.
    auto perFrame = [](std::size_t n) { return static_cast<double>(n) / kWindowFrames; };
    state.counters["steps"] = perFrame(counts.steps);
    state.counters["body_states"] = perFrame(counts.bodyStates);
    state.counters["sweeps"] = perFrame(counts.sweeps);
    state.counters["rays"] = perFrame(counts.rays);
    state.counters["overlaps"] = perFrame(counts.overlaps);
    state.counters["contact_tests"] = perFrame(counts.contactTests);
    state.counters["scene_queries"] = perFrame(counts.sceneQueries);
    state.counters["nav_queries"] = perFrame(counts.navQueries);
    state.counters["corridor_calls"] = perFrame(counts.corridorCalls);
    if (driftSamples > 0) state.counters["drift"] = drift;  // only with dynamic bodies in the window
    state.counters["sweep_hit_share"] = hits.sweeps;
    state.counters["query_hit_share"] = hits.sceneQueries;
    state.counters["contact_hit_share"] = hits.contactTests;
    state.counters["path_found_share"] = hits.paths;
    // Where the bare replay's time goes, from one more run that times every call (not in frame_us).
    {
        BareReplay replay(recording);
        replay.RunTo(first);
        ReplayTimes times;
        replay.RunTo(last, &times);
        // Divides by the frames alone, as the times come from a single run. The time in `other`
        // isn't reported, so these counters need not add up to the whole.
        auto micros = [](double s) { return 1e6 * s / kWindowFrames; };
        state.counters["us_steps"] = micros(times.steps);
        state.counters["us_character"] = micros(times.character);
        state.counters["us_contacts"] = micros(times.contacts);
        state.counters["us_scene_queries"] = micros(times.sceneQueries);
        state.counters["us_navigation"] = micros(times.navigation);
    }
    // Compares fastest with fastest: 1200 microseconds against 300 gives 4. Without a stored cost
    // for this seed the counter is left out.
    if (auto it = MatchFrameCosts().find(state.range(0)); it != MatchFrameCosts().end())
        state.counters["match_over_bare"] = it->second / (1e6 * fastest / kWindowFrames);
}

}  // namespace bench
