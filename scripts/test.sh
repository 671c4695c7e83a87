#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, a build under
# AddressSanitizer + UndefinedBehaviorSanitizer, the ThreadSanitizer build of the
# lock-free buffers, and the bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

build_and_test() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300 ${CTEST_ARGS:-}) | tee -a "$summary_log"
}
summary_log=$(mktemp)
trap 'rm -f "$summary_log"' EXIT

echo "== build and tests"
build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build_and_test build-asan -DCMAKE_BUILD_TYPE=Debug -DPLOVIK_SANITIZE=address
echo "== ThreadSanitizer"
CTEST_ARGS="-L tsan" TSAN_OPTIONS=halt_on_error=1 \
  build_and_test build-tsan -DCMAKE_BUILD_TYPE=Debug -DPLOVIK_SANITIZE=thread -DPLOVIK_BUILD_GUI=OFF
if [ -x scripts/fuzz.sh ]; then
  echo "== fuzz"
  scripts/fuzz.sh
fi
# One closing line over every stage: "N passed, N failed".
awk '/tests passed, [0-9]+ tests failed out of/ {
       for (i = 1; i <= NF; i++) if ($i == "failed") failed += $(i - 1); else if ($i == "of") total += $(i + 1)
     } END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$summary_log"
