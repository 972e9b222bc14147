// Whole matches in virtual time, as `chase sim` plays them: every player through the start
// screen, an autopilot playing each one (or idle players, whose match runs longer), bots in the
// empty seats, back to the start screen at the end.
//
// realtime_x is the match's own length (the match clock, countdown and matchmaking left out)
// over the wall time of the whole run (matchmaking and countdown in): a floor on how much faster
// than real time a match plays.
//
// BM_PeakMemory measures the resident memory an 8-peer match needs from a fresh process: the
// benchmark starts this program again with --play-one-match, which plays one match and reports
// the peak resident set of its own address space (VmHWM of /proc/self/status) on its standard
// output. Nothing the benchmark process did before counts (a waited child's ru_maxrss would: the
// kernel carries the spawning process's peak over the exec), and the process's own start
// (libraries, the game's catalog and map) does.
//
// BM_ParallelMatches plays J matches of the same seed at once, one thread each, as
// `chase sim --jobs J` does; slowdown is the wall time of J over the wall time of one, the
// mean of J lone matches played one after another in the same row, on a thread each, half of
// them just before each round of J and half just after it (on a shared machine a lone match's
// time drifts by a fifth or more within minutes, so lone matches played a whole row earlier
// measured the drift more than the matches).
// The wall time of J at once is that of the slowest thread, and the same work does not take the
// same time on every core at every moment: lone_spread is the slowest of the J lone matches
// over their mean, what the machine's own spread alone makes of J matches played one after
// another, and slowdown_vs_slowest_lone the wall time of J at once over that slowest lone one.
// cpu_slowdown is the ratio of each thread's own CPU time (CLOCK_THREAD_CPUTIME_ID), averaged
// over the threads, to the lone matches' mean: when it stays near 1 while slowdown grows, the
// matches share nothing that costs and the difference is the machine's (clock boost falling with
// the number of busy cores, other load, the spread above); when it grows, the threads contend
// for something (the shared last-level cache, a lock, a cache line written by all of them, the
// allocator). fastest_cpu_slowdown and slowest_cpu_slowdown are the same ratio for the thread of
// each round that needed least CPU time and for the one that needed most: the same work, started
// together, on cores that differ only in what else their host runs on them. When the fastest
// stays near 1 while the slowest does not, a core of the round ran the match at its lone speed
// and the wall time is that of the slowest core. lone_cpu_s is a lone match's CPU time; the
// jobs:1 row, one against one, shows how far two lone matches a moment apart differ.
// waits_per_match counts the times a thread gave up its core to wait (a lock, the disk: the
// thread's voluntary context switches) and preempted_per_match the times the scheduler took the
// core away for another thread or process (its involuntary ones): the first is ours to mend, the
// second says how loaded the machine was.
//
// BM_ArithmeticAtOnce and BM_PrivateCacheWalkAtOnce measure the machine, not the game, the same
// way, with plain work about as long as a match, J at once against lone runs: a chain of integer
// arithmetic that touches no memory, and random walks through a private buffer of 256 KiB and of
// 1 MiB. Such threads share no data at all, so their slowdowns are what this machine makes of J
// busy cores (clock boost, the host's other load, for the larger buffer the shared third-level
// cache): where they miss the target too, no program could have met it at that moment.

#include <benchmark/benchmark.h>

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/autopilot/Autopilot.h"
#include "app/sim/MatchSimulation.h"
#include "app/sim/MatchWatcher.h"
#include "bench/support/MatchWorld.h"
#include "content/ShippedRemoteSettings.h"

extern char** environ;

namespace {

app::MatchSummary PlayMatch(std::uint64_t seed, int peers, bool idle) {
    app::SimulationSettings settings;
    // The match chase sim plays: the settings players' devices fetch.
    settings.room = content::ShippedMatchSettings();
    settings.seed = seed;
    settings.peers = peers;
    if (!idle) settings.onMatchScene = [](engine::Engine& engine, int) { app::AttachAutopilot(engine); };
    app::MatchSimulation simulation(std::move(settings), bench::MatchWorld::GameCatalog());
    app::MatchWatcher quiet;
    return simulation.Run(quiet);
}

void BM_WholeMatch(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    const bool idle = state.range(1) != 0;
    const auto seed = static_cast<std::uint64_t>(state.range(2));
    double matchSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        const app::MatchSummary summary = PlayMatch(seed, peers, idle);
        state.SetIterationTime(summary.wallSeconds);
        matchSeconds += summary.matchSeconds;
        wallSeconds += summary.wallSeconds;
    }
    state.counters["match_s"] = matchSeconds / static_cast<double>(state.iterations());
    state.counters["realtime_x"] = matchSeconds / wallSeconds;
}
BENCHMARK(BM_WholeMatch)
    ->ArgNames({"peers", "idle", "seed"})
    ->Args({1, 0, 1})
    ->Args({8, 0, 1})
    ->Args({1, 1, 2})  // seed 2: the idle players' match runs to its 500-second clock
    ->Args({8, 1, 2})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PeakMemory(benchmark::State& state) {
    const std::string peers = std::to_string(state.range(0));
    const std::string idle = state.range(1) ? "idle" : "autopilot";
    const std::string seed = std::to_string(state.range(2));
    long peakKiB = 0;
    for (auto _ : state) {
        std::string self = "/proc/self/exe";
        char flag[] = "--play-one-match";
        std::vector<char*> argv{self.data(), flag, const_cast<char*>(peers.c_str()), const_cast<char*>(idle.c_str()),
                                const_cast<char*>(seed.c_str()), nullptr};
        int out[2];
        if (pipe(out) != 0) {
            state.SkipWithError("no pipe for the child process");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string said;
        char buffer[256];
        for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, std::size_t(n));
        close(out[0]);
        int status = 0;
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child's match failed");
            return;
        }
        peakKiB = std::max(peakKiB, std::atol(said.c_str()));
    }
    state.counters["peak_rss_mib"] = static_cast<double>(peakKiB) / 1024.0;
}
BENCHMARK(BM_PeakMemory)
    ->ArgNames({"peers", "idle", "seed"})
    ->Args({8, 0, 1})
    ->Args({8, 1, 2})
    ->Args({1, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

struct ParallelTimes {
    double wall = 0;         // s, the whole run of J matches
    double cpuPerMatch = 0;  // s, one thread's CPU time for its match, averaged over the threads
    double fastestCpu = 0;   // s, the CPU time of the thread that needed least
    double slowestCpu = 0;   // s, and of the one that needed most
    double waits = 0;        // a thread's voluntary context switches in its match, averaged
    double preempted = 0;    // and its involuntary ones
};

// The calling thread's voluntary and involuntary context switches so far.
std::pair<long, long> ThreadSwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// J runs of the same work at once, one thread each (J = 1: a lone run they are measured
// against; on a thread too, since a thread's heap is not the main thread's).
template <typename Work>
ParallelTimes RunAtOnce(int jobs, const Work& work) {
    std::vector<double> cpu(static_cast<std::size_t>(jobs), 0.0);
    std::vector<std::pair<long, long>> switches(static_cast<std::size_t>(jobs));
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j)
        threads.emplace_back([&cpu, &switches, &work, j] {
            const auto i = static_cast<std::size_t>(j);
            const auto switchesBefore = ThreadSwitches();
            const double before = ThreadCpuSeconds();
            work();
            cpu[i] = ThreadCpuSeconds() - before;
            const auto switchesAfter = ThreadSwitches();
            switches[i] = {switchesAfter.first - switchesBefore.first, switchesAfter.second - switchesBefore.second};
        });
    for (auto& thread : threads) thread.join();
    ParallelTimes times;
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (double c : cpu) times.cpuPerMatch += c / jobs;
    times.fastestCpu = *std::min_element(cpu.begin(), cpu.end());
    times.slowestCpu = *std::max_element(cpu.begin(), cpu.end());
    for (auto [waits, preempted] : switches) {
        times.waits += static_cast<double>(waits) / jobs;
        times.preempted += static_cast<double>(preempted) / jobs;
    }
    return times;
}

// Lone runs played one after another: their mean wall and CPU time and the slowest wall time.
struct LoneTimes {
    double wallSum = 0, cpuSum = 0, slowestWall = 0;
    int count = 0;

    template <typename Work>
    void Run(int runs, const Work& work) {
        for (int r = 0; r < runs; ++r) {
            const ParallelTimes one = RunAtOnce(1, work);
            wallSum += one.wall;
            cpuSum += one.cpuPerMatch;
            slowestWall = std::max(slowestWall, one.wall);
            ++count;
        }
    }
    double MeanWall() const { return wallSum / count; }
    double MeanCpu() const { return cpuSum / count; }
};

// Rounds of J runs at once against lone runs of the same work, and the counters described at the
// top of this file.
template <typename Work>
void MeasureAtOnce(benchmark::State& state, const Work& work) {
    const int jobs = static_cast<int>(state.range(0));
    // As many lone runs as the round has threads (two for one, so that one is played on each
    // side of it), half on each side of the round.
    const int lones = std::max(2, jobs);
    ParallelTimes times;
    double loneWall = 0, loneCpu = 0, slowestLoneWall = 0, spread = 0;
    for (auto _ : state) {
        LoneTimes lone;
        lone.Run(lones / 2, work);  // untimed: manual time counts only what SetIterationTime is given
        const ParallelTimes round = RunAtOnce(jobs, work);
        lone.Run(lones - lones / 2, work);
        state.SetIterationTime(round.wall);
        times.wall += round.wall;
        times.cpuPerMatch += round.cpuPerMatch;
        times.fastestCpu += round.fastestCpu;
        times.slowestCpu += round.slowestCpu;
        times.waits += round.waits;
        times.preempted += round.preempted;
        loneWall += lone.MeanWall();
        loneCpu += lone.MeanCpu();
        slowestLoneWall += lone.slowestWall;
        spread += lone.slowestWall / lone.MeanWall();
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["matches_per_s"] = jobs * rounds / times.wall;
    state.counters["cpu_per_match_s"] = times.cpuPerMatch / rounds;
    state.counters["lone_cpu_s"] = loneCpu / rounds;
    state.counters["waits_per_match"] = times.waits / rounds;
    state.counters["preempted_per_match"] = times.preempted / rounds;
    state.counters["slowdown"] = times.wall / loneWall;
    state.counters["cpu_slowdown"] = times.cpuPerMatch / loneCpu;
    state.counters["fastest_cpu_slowdown"] = times.fastestCpu / loneCpu;
    state.counters["slowest_cpu_slowdown"] = times.slowestCpu / loneCpu;
    state.counters["lone_spread"] = spread / rounds;
    state.counters["slowdown_vs_slowest_lone"] = times.wall / slowestLoneWall;
}

void BM_ParallelMatches(benchmark::State& state) {
    // The navigation mesh is built once a process and kept: a match played first, untimed, builds
    // it, so that no time (above all the lone matches', every slowdown is measured against) holds
    // that build.
    static const bool warmed = (PlayMatch(1, 1, false), true);
    (void)warmed;
    MeasureAtOnce(state, [] { PlayMatch(1, 1, false); });
}

// A chain of integer arithmetic that touches no memory, about as long as a match: each step needs
// the one before, so its time is the core's clock and nothing else.
void ArithmeticChain() {
    std::uint64_t value = 1;
    for (std::uint64_t i = 0; i < 300'000'000; ++i) value = value * 6364136223846793005ULL + (i ^ (value >> 29));
    benchmark::DoNotOptimize(value);
}

// A random walk through a private buffer of `kib` KiB, about as long as a match. 256 KiB fits in
// half of one core's second-level cache, so that walk shares no cache with the other threads: its
// time is how much of its own core a thread keeps while the rest of the machine is busy (a
// virtual core's caches are shared with whatever else its host runs on that core). 1 MiB, about
// what a match keeps reusing, lives partly in the third level that all cores share, as a match's
// data does.
void PrivateCacheWalk(int kib) {
    const auto slots = static_cast<std::uint32_t>(kib) * 1024 / sizeof(std::uint32_t);
    std::vector<std::uint32_t> next(slots);
    // One cycle through every slot (Sattolo's shuffle), so the walk visits them all in turn.
    for (std::uint32_t i = 0; i < slots; ++i) next[i] = i;
    std::uint64_t state = 88172645463325252ULL;
    for (std::uint32_t i = slots - 1; i > 0; --i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        std::swap(next[i], next[state % i]);
    }
    // A step out of the second level costs several steps within it.
    const int steps = kib <= 256 ? 60'000'000 : 25'000'000;
    std::uint32_t at = 0;
    for (int step = 0; step < steps; ++step) at = next[at];
    benchmark::DoNotOptimize(at);
}

void BM_ArithmeticAtOnce(benchmark::State& state) { MeasureAtOnce(state, ArithmeticChain); }
void BM_PrivateCacheWalkAtOnce(benchmark::State& state) {
    const int kib = static_cast<int>(state.range(1));
    MeasureAtOnce(state, [kib] { PrivateCacheWalk(kib); });
}

// The cores this process may run on: those of its CPU affinity, which a container's CPU set or
// `taskset` narrows (the machine's online cores where the affinity cannot be read).
int UsableCores() {
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (sched_getaffinity(0, sizeof usable, &usable) == 0) return std::max(1, CPU_COUNT(&usable));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The numbers of threads at once: from one (lone against lone) by doubling up to the cores this
// process may use.
std::vector<int> JobCounts() {
    const int cores = UsableCores();
    std::vector<int> counts;
    for (int j = 1; j < cores; j *= 2) counts.push_back(j);
    counts.push_back(cores);
    return counts;
}
void ParallelArgs(benchmark::internal::Benchmark* b) {
    for (int jobs : JobCounts()) b->Arg(jobs);
}
void WalkArgs(benchmark::internal::Benchmark* b) {
    for (int kib : {256, 1024})
        for (int jobs : JobCounts()) b->Args({jobs, kib});
}
BENCHMARK(BM_ParallelMatches)->ArgName("jobs")->Apply(ParallelArgs)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArithmeticAtOnce)->ArgName("jobs")->Apply(ParallelArgs)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrivateCacheWalkAtOnce)->ArgNames({"jobs", "kib"})->Apply(WalkArgs)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The child of BM_PeakMemory: --play-one-match PEERS idle|autopilot SEED.
    if (argc == 5 && std::strcmp(argv[1], "--play-one-match") == 0) {
        try {
            PlayMatch(std::strtoull(argv[4], nullptr, 10), std::atoi(argv[2]), std::strcmp(argv[3], "idle") == 0);
        } catch (const std::exception& e) {
            std::cerr << "the match failed: " << e.what() << '\n';
            return 1;
        }
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) {
                std::cout << std::atol(line.c_str() + 6) << '\n';  // kB
                return 0;
            }
        std::cerr << "no VmHWM in /proc/self/status\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
