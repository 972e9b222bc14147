// Our layers' overhead as a ratio measured in one run: the master client's frame with seven bots
// (as MatchFrameBench), then the bare replay of the same window's Bullet and Detour work with
// nothing of ours in between. BM_BareReplayFrame's match_over_bare is the ratio of the two.

#include <benchmark/benchmark.h>

#include "bench/support/FrameBenchmarks.h"

BENCHMARK(bench::MatchFrame)->Name("BM_MatchFrame")->ArgName("seed")->Arg(1)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bench::BareReplayFrame)->Name("BM_BareReplayFrame")->ArgName("seed")->Arg(1)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
