// One frame of a master client with seven bots: the only player of its room, the match running,
// an autopilot playing its character. What is timed is the peer's whole frame (the network's
// deliveries due, then the engine's frame), over the same window of the match every iteration.

#include <benchmark/benchmark.h>

#include "bench/support/FrameBenchmarks.h"

BENCHMARK(bench::MatchFrame)->Name("BM_MatchFrame")->ArgName("seed")->Arg(1)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
