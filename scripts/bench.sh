#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (optimised) and runs them. Each program pairs
# subjects with a baseline of the same group ("Group_somethingBaseline" and
# "Group_Subject"); after each program the ratios subject / baseline of that one run
# are printed, from the medians of interleaved repetitions so that a busy machine
# skews baseline and subject alike. Extra arguments go to every benchmark program
# (e.g. --benchmark_filter=Fetch).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLOVIK_BUILD_GUI=OFF >/dev/null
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
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$dir/bench/$t.json" --benchmark_out_format=json "$@"
  python3 - "$dir/bench/$t.json" <<'PY'
import json, sys
entries = json.load(open(sys.argv[1]))["benchmarks"]
medians = [b for b in entries if b.get("aggregate_name") == "median"]
runs = medians or [b for b in entries if b.get("run_type", "iteration") == "iteration"]
name = lambda b: b.get("run_name", b["name"])
baselines = {name(b).split("_")[0]: b for b in runs if "Baseline" in name(b)}
for b in runs:
    group = name(b).split("_")[0]
    if "Baseline" in name(b) or group not in baselines:
        continue
    base = baselines[group]
    print(f"ratio {name(b)} / {name(base)}: {b['cpu_time'] / base['cpu_time']:.2f}")
PY
done
exit $status
