#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (optimised) and runs them. Each program pairs
# subjects with a baseline of the same group ("Group_somethingBaseline" and
# "Group_Subject"); after each program the ratios subject / baseline of that one run
# are printed, each the median over interleaved repetitions (so that a busy machine
# skews baseline and subject alike) with its spread. Extra arguments go to every
# benchmark program (e.g. --benchmark_filter=Fetch).
# Then the demo runs under Xvfb for DEMO_SECONDS (30) twice at once, each on its own
# display: as a user sees it (window shown, meters moving) and with its meter timer
# stopped; for both the script prints the CPU share of one core of the whole program
# and of its main thread, and its resident memory. DEMO_SECONDS=0 skips this part.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
status=0
for source in bench/*_bench.cpp; do
  t=$(basename "$source" .cpp)
  echo "== $t"
  if ! cmake --build "$dir" -j "$(nproc)" --target "$t"; then
    echo "$t: build failed" >&2
    status=1
    continue
  fi
  "$dir/bench/$t" --benchmark_repetitions=${BENCH_REPETITIONS:-9} --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    --benchmark_out="$dir/bench/$t.json" --benchmark_out_format=json "$@"
  python3 - "$dir/bench/$t.json" <<'PY'
import json, statistics, sys
entries = json.load(open(sys.argv[1]))["benchmarks"]
name = lambda b: b.get("run_name", b["name"])
# Repetition k of a subject is paired with repetition k of its baseline: interleaving
# runs them at nearly the same time. The ratio printed is the median of those paired
# ratios, with the lowest and highest as its spread.
runs = {}
for b in entries:
    if b.get("run_type", "iteration") == "iteration":
        runs.setdefault(name(b), {})[b.get("repetition_index", 0)] = b["cpu_time"]
baselines = {n.split("_")[0]: n for n in runs if "Baseline" in n}
for n, times in runs.items():
    group = n.split("_")[0]
    if "Baseline" in n or group not in baselines:
        continue
    base = runs[baselines[group]]
    ratios = sorted(times[k] / base[k] for k in times if k in base and base[k] > 0)
    if not ratios:
        continue
    print(f"ratio {n} / {baselines[group]}: {statistics.median(ratios):.2f} "
          f"(spread {ratios[0]:.2f}-{ratios[-1]:.2f} over {len(ratios)} runs)")
PY
done

seconds=${DEMO_SECONDS:-30}
if [ "$seconds" != 0 ]; then
  echo "== Plovik_Demo under Xvfb, ${seconds} s"
  if cmake --build "$dir" -j "$(nproc)" --target Plovik_Demo; then
    python3 scripts/demo-cost.py "$dir/bin/Plovik_Demo" "$seconds" || status=1
  else
    echo "Plovik_Demo: build failed" >&2
    status=1
  fi
fi
exit $status
