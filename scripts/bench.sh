#!/bin/sh
# Builds (scripts/build.sh), runs the benchmarks of the speed and memory targets, and prints the
# README's "Speed and memory" table, measured on this machine, as Markdown on stdout. Progress
# goes to stderr; the benchmarks' own JSON stays in <folder>/bench-results/.
#
#   scripts/bench.sh [build folder]        (default: build)
#
# The benchmarks share the machine with whatever else runs: the table names the load average
# before and after, and a loaded machine makes every figure worse.
set -eu
cd "$(dirname "$0")/.."
dir="${1:-build}"
./scripts/build.sh "$dir" >&2
out="$dir/bench-results"
mkdir -p "$out"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for program in BareReplayBench WholeMatchBench; do
    echo "running $program..." >&2
    "$dir/bench/$program" --benchmark_out="$out/$program.json" --benchmark_out_format=json >&2
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
cores=$(nproc)
model=$(lscpu | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)

python3 - "$out" "$cores" "$model" "$load_before" "$load_after" <<'EOF'
import json, sys

out, cores, model, load_before, load_after = sys.argv[1:6]

runs = {}
for program in ("BareReplayBench", "WholeMatchBench"):
    with open(f"{out}/{program}.json") as f:
        for b in json.load(f)["benchmarks"]:
            runs[b["name"].split("/iterations")[0]] = b

def get(name, counter):
    b = runs.get(name)
    if b is None or b.get("error_occurred"):
        return None
    return b.get(counter)

def verdict(value, target, at_least):
    if target is None:
        return ""
    if value is None:
        return "not measured"
    if at_least:
        return "met" if value >= target else f"missed: {1 - value / target:.0%} short"
    return "met" if value <= target else f"missed by {value / target - 1:.0%}"

rows = []
def row(what, value, shown, target_text, target, at_least):
    rows.append((what, target_text, "—" if value is None else shown, verdict(value, target, at_least)))

x = get("BM_WholeMatch/peers:1/idle:1/seed:2", "realtime_x")
row("1 peer, 7 bots, 500-second match (idle player, seed 2): match time / wall time", x, f"{x:.0f}x" if x else "", "≥ 300x", 300, True)
x = get("BM_WholeMatch/peers:1/idle:0/seed:1", "realtime_x")
row("1 peer, 7 bots, autopilot match (seed 1): match time / wall time", x, f"{x:.0f}x" if x else "", "—", None, True)
r = get("BM_BareReplayFrame/seed:1", "match_over_bare")
m = get("BM_MatchFrame/seed:1", "frame_us_min")
b = get("BM_BareReplayFrame/seed:1", "frame_us_min")
row("master client's frame / bare Bullet and Detour replay of its work (same run)", r,
    f"{r:.2f}x ({m:.0f} µs / {b:.0f} µs)" if r else "", "≤ 1.3x", 1.3, False)
x = get("BM_WholeMatch/peers:8/idle:0/seed:1", "realtime_x")
row("8 peers, autopilot match (seed 1): match time / wall time", x, f"{x:.0f}x" if x else "", "≥ 100x", 100, True)
x = get("BM_WholeMatch/peers:8/idle:1/seed:2", "realtime_x")
row("8 peers, 500-second match (idle players, seed 2): match time / wall time", x, f"{x:.0f}x" if x else "", "≥ 100x", 100, True)
for name, what in (("BM_PeakMemory/peers:8/idle:0/seed:1", "8 peers, autopilot match: peak resident memory of the process"),
                   ("BM_PeakMemory/peers:8/idle:1/seed:2", "8 peers, 500-second match: peak resident memory of the process")):
    x = get(name, "peak_rss_mib")
    row(what, x, f"{x:.1f} MiB" if x else "", "< 16 MiB", 16, False)
x = get("BM_PeakMemory/peers:1/idle:0/seed:1", "peak_rss_mib")
row("1 peer, autopilot match: peak resident memory of the process (for comparison)", x, f"{x:.1f} MiB" if x else "", "—", None, False)
for name in sorted((n for n in runs if n.startswith("BM_ParallelMatches/jobs:")), key=lambda n: int(n.split(":")[1])):
    jobs = int(name.split(":")[1])
    if jobs == 1:
        continue
    x = get(name, "slowdown")
    cpu = get(name, "cpu_slowdown")
    fastest = get(name, "fastest_cpu_slowdown")
    slowest = get(name, "slowest_cpu_slowdown")
    walk = get(f"BM_PrivateCacheWalkAtOnce/jobs:{jobs}/kib:256", "slowdown")
    bigWalk = get(f"BM_PrivateCacheWalkAtOnce/jobs:{jobs}/kib:1024", "slowdown")
    chain = get(f"BM_ArithmeticAtOnce/jobs:{jobs}", "slowdown")
    shown = f"{x:.2f}x" if x else ""
    if x and cpu:
        shown += f" (CPU {cpu:.2f}x"
        if fastest and slowest:
            shown += f", its threads {fastest:.2f}x to {slowest:.2f}x"
        if walk and bigWalk and chain:
            shown += f"; plain work: {chain:.2f}x, {walk:.2f}x, {bigWalk:.2f}x"
        shown += ")"
    row(f"`--jobs {jobs}`: {jobs} matches at once / one match (1 peer, seed 1)", x, shown, "≤ 1.25x", 1.25, False)

print(f"Measured on {cores} cores ({model}); load average {load_before} before the run, {load_after} after.")
print()
print("| measure | target | measured | |")
print("| --- | --- | --- | --- |")
for what, target, shown, v in rows:
    print(f"| {what} | {target} | {shown} | {v} |")
if any(n.startswith("BM_ArithmeticAtOnce/") for n in runs):
    print()
    print("In the `--jobs` rows, CPU is a match's own CPU time at once over alone, for the mean thread and for the "
          "threads of a round that needed least and most (the same match, started together); plain work is the same "
          "measure of the machine itself, with threads that share no data at all: a chain of integer arithmetic, "
          "and random walks in a private 256 KiB and 1 MiB buffer. Where plain work misses the target too, "
          "any program that runs J threads at once would miss it on this machine at that moment.")
c = runs.get("BM_BareReplayFrame/seed:1", {})
if c:
    print()
    print("Work per frame of the master client in that window (from the recording): "
          f"{c.get('steps', 0):.2f} world steps, {c.get('body_states', 0):.1f} body states, "
          f"{c.get('sweeps', 0):.2f} capsule sweeps, {c.get('overlaps', 0):.2f} capsule overlap tests, "
          f"{c.get('contact_tests', 0):.1f} contact tests, {c.get('scene_queries', 0):.1f} scene queries, "
          f"{c.get('nav_queries', 0):.1f} navigation queries, {c.get('corridor_calls', 0):.1f} corridor calls.")
    print()
    print("The bare replay's frame, by kind of call (one more run, each call timed): "
          f"{c.get('us_steps', 0):.1f} µs world steps, {c.get('us_character', 0):.1f} µs character sweeps and overlaps, "
          f"{c.get('us_contacts', 0):.1f} µs contact tests, {c.get('us_scene_queries', 0):.1f} µs scene queries, "
          f"{c.get('us_navigation', 0):.1f} µs navigation.")
EOF
