#!/usr/bin/env bash
# Builds the release preset and runs every benchmark program under bench/. Each program prints
# its figures beside the baseline it measured in the same run. Extra arguments go to every
# program (e.g. --benchmark_filter=Mission).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "${FPS_JOBS:-6}"
for program in build/release/bench/*_bench; do
  echo "== $(basename "$program")"
  "$program" --benchmark_min_time="${FPS_BENCH_MIN_TIME:-0.5}" "$@"
done
