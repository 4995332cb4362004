#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (headless under Xvfb when there
# is no display).
set -euo pipefail
cd "$(dirname "$0")/.."

juce_dir=$(bash scripts/setup.sh | tail -n 1)
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELKOR_JUCE_DIR="$juce_dir"
cmake --build build --parallel "$jobs"

run_headless() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; fi
}
run_headless ctest --test-dir build --output-on-failure --parallel "$jobs"
