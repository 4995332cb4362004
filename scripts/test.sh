#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (headless under Xvfb when there
# is no display), then builds the core tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them too.
set -euo pipefail
cd "$(dirname "$0")/.."

juce_dir=$(bash scripts/setup.sh | tail -n 1)
jobs=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
# Paths relative to the clone, so a fresh clone reuses what an earlier one compiled.
export CCACHE_BASEDIR=$PWD

run_headless() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; fi
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELKOR_JUCE_DIR="$juce_dir"
cmake --build build
run_headless ctest --test-dir build --output-on-failure --parallel "$jobs"

# Any sanitizer report aborts the test binary, so it fails the run.
# -O1 with line tables: readable reports at a fraction of an optimised build's compile time.
sanitize_flags="-O1 -g1 -DNDEBUG"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS_SANITIZE="$sanitize_flags" \
    -DCMAKE_C_FLAGS_SANITIZE="$sanitize_flags" -DVELKOR_SANITIZE=ON -DVELKOR_JUCE_DIR="$juce_dir"
cmake --build build-asan --target velkor_unit_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The factory programs' rendered bits are pinned by the optimised build above; rendering all of
# them again on every path under the sanitizers would take many minutes and find no memory fault
# the engine's own tests on every path do not.
export GTEST_FILTER='-EveryPath/FactoryProgramHashTest.*'
run_headless ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -R '^unit_tests$'
