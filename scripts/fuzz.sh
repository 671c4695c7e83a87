#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a bounded
# time (FUZZ_SECONDS, default 60). A crash, a sanitizer report or a leak fails the run;
# the input that caused it is kept in build-fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLOVIK_BUILD_FUZZ=ON -DPLOVIK_BUILD_GUI=OFF >/dev/null
cmake --build build-fuzz --target preset_file_fuzzer -j "$(nproc)"

mkdir -p build-fuzz/corpus/preset build-fuzz/artifacts
build-fuzz/fuzz/preset_file_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict=fuzz/preset.dict -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 \
  build-fuzz/corpus/preset fuzz/corpus/preset
echo "fuzz: preset_file_fuzzer ran ${seconds} s without a finding"
