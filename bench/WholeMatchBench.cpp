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
// `chase sim --jobs J` does; slowdown is the wall time of J over the wall time of one.
// cpu_slowdown is the same ratio of each thread's own CPU time (CLOCK_THREAD_CPUTIME_ID),
// averaged over the threads: when it stays near 1 while slowdown grows, the matches share
// nothing that costs and the difference is the machine's (clock boost falling with the number
// of busy cores, other load); when it grows, the threads contend for something (the shared
// last-level cache, a lock, a cache line written by all of them, the allocator). The one match
// they are measured against is played in the same row, on a thread of its own, before each
// round of J and once after the last: on a shared machine a lone match's time drifts by a
// fifth or more within minutes, so a lone match played a whole row earlier (or its average
// over a few rounds far from these) measured the drift more than the matches.
// lone_cpu_s is that lone match's CPU time; the jobs:1 row, one against one, shows how far
// two lone matches minutes apart differ.
// waits_per_match counts the times a thread gave up its core to wait (a lock, the disk: the
// thread's voluntary context switches) and preempted_per_match the times the scheduler took the
// core away for another thread or process (its involuntary ones): the first is ours to mend, the
// second says how loaded the machine was.

#include <benchmark/benchmark.h>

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

// J matches at once, one thread each (J = 1: the lone match they are measured against; on a
// thread too, since a thread's heap is not the main thread's).
ParallelTimes PlayAtOnce(int jobs) {
    std::vector<double> cpu(static_cast<std::size_t>(jobs), 0.0);
    std::vector<std::pair<long, long>> switches(static_cast<std::size_t>(jobs));
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j)
        threads.emplace_back([&cpu, &switches, j] {
            const auto i = static_cast<std::size_t>(j);
            const auto switchesBefore = ThreadSwitches();
            const double before = ThreadCpuSeconds();
            PlayMatch(1, 1, false);
            cpu[i] = ThreadCpuSeconds() - before;
            const auto switchesAfter = ThreadSwitches();
            switches[i] = {switchesAfter.first - switchesBefore.first, switchesAfter.second - switchesBefore.second};
        });
    for (auto& thread : threads) thread.join();
    ParallelTimes times;
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (double c : cpu) times.cpuPerMatch += c / jobs;
    for (auto [waits, preempted] : switches) {
        times.waits += static_cast<double>(waits) / jobs;
        times.preempted += static_cast<double>(preempted) / jobs;
    }
    return times;
}

void BM_ParallelMatches(benchmark::State& state) {
    const int jobs = static_cast<int>(state.range(0));
    // The navigation mesh is built once a process and kept: a match played first, untimed, builds
    // it, so that no time (above all the lone match's, every slowdown is measured against) holds
    // that build.
    static const bool warmed = (PlayMatch(1, 1, false), true);
    (void)warmed;
    ParallelTimes times, lone;
    int lones = 0;
    auto playLone = [&] {
        const ParallelTimes one = PlayAtOnce(1);
        lone.wall += one.wall;
        lone.cpuPerMatch += one.cpuPerMatch;
        ++lones;
    };
    for (auto _ : state) {
        playLone();  // untimed: manual time counts only what SetIterationTime is given
        const ParallelTimes round = PlayAtOnce(jobs);
        state.SetIterationTime(round.wall);
        times.wall += round.wall;
        times.cpuPerMatch += round.cpuPerMatch;
        times.waits += round.waits;
        times.preempted += round.preempted;
    }
    playLone();  // after the last round too, so that a drift either way is averaged out
    const auto rounds = static_cast<double>(state.iterations());
    times.wall /= rounds;
    times.cpuPerMatch /= rounds;
    times.waits /= rounds;
    times.preempted /= rounds;
    lone.wall /= lones;
    lone.cpuPerMatch /= lones;
    state.counters["matches_per_s"] = jobs / times.wall;
    state.counters["cpu_per_match_s"] = times.cpuPerMatch;
    state.counters["lone_cpu_s"] = lone.cpuPerMatch;
    state.counters["waits_per_match"] = times.waits;
    state.counters["preempted_per_match"] = times.preempted;
    state.counters["slowdown"] = times.wall / lone.wall;
    state.counters["cpu_slowdown"] = times.cpuPerMatch / lone.cpuPerMatch;
}
// From one (lone against lone) up to the machine's cores.
void ParallelArgs(benchmark::internal::Benchmark* b) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int j = 1; j < cores; j *= 2) b->Arg(j);
    b->Arg(cores);
}
BENCHMARK(BM_ParallelMatches)->ArgName("jobs")->Apply(ParallelArgs)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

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
