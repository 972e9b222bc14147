#pragma once
// The frame benchmarks of a match, shared by the programs that run them: the master client's
// frame with seven bots, and the bare replay of that same stretch of frames on Bullet and
// Detour. Both measure one window of the match of a seed: from `kWarmupFrames` after the match
// clock starts, `kWindowFrames` frames (the autopilot's match of seed 1 runs about a minute).

#include <cstdint>

#include <benchmark/benchmark.h>

namespace bench {

inline constexpr int kWarmupFrames = 120;   ///< 2 s at 60 frames a second
inline constexpr int kWindowFrames = 1800;  ///< 30 s

/// Each iteration: a fresh world of seed `state.range(0)` run to the window, then the window's
/// frames of its engine, timed. Counters: frame_us (mean cost of one frame, microseconds) and
/// frame_us_min (of the fastest iteration: the least disturbed by the rest of the machine).
void MatchFrame(benchmark::State& state);
/// Records the window's work once per seed (in a world with the recorder attached), then each
/// iteration replays the recording on fresh Bullet and Detour worlds, the window timed.
/// Counters: frame_us, frame_us_min, the calls per frame of each kind, where the time goes
/// (us_steps, us_character, us_contacts, us_scene_queries, us_navigation: microseconds a
/// frame, from one more run that times each call), the replay's drift, and
/// match_over_bare (MatchFrame's frame_us_min over this one's) when MatchFrame ran for the seed
/// earlier in the same run.
void BareReplayFrame(benchmark::State& state);

}  // namespace bench
