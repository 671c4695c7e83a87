#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (optimised) and runs them. Each program pairs a
# subject with a baseline of the same group ("Group_somethingBaseline" and
# "Group_Subject"); the ratios subject / baseline of one run are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLOVIK_BUILD_GUI=OFF >/dev/null
targets=$(cd bench && ls *_bench.cpp | sed 's/\.cpp$//')
cmake --build "$dir" -j "$(nproc)" --target $targets
for t in $targets; do
  echo "== $t"
  "$dir/bench/$t" --benchmark_out="$dir/bench/$t.json" --benchmark_out_format=json "$@"
  python3 - "$dir/bench/$t.json" <<'PY'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
baselines = {b["name"].split("_")[0]: b for b in runs if "Baseline" in b["name"]}
for b in runs:
    group = b["name"].split("_")[0]
    if "Baseline" in b["name"] or group not in baselines:
        continue
    base = baselines[group]
    print(f"ratio {b['name']} / {base['name']}: {b['cpu_time'] / base['cpu_time']:.2f}")
PY
done
