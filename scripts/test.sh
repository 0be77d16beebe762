#!/usr/bin/env bash
# Sets up, builds (sanitizers on) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
preset=${FPS_PRESET:-asan}
cmake --preset "$preset" >/dev/null
# FPS_JOBS bounds the parallel jobs (the machine may be shared).
jobs=${FPS_JOBS:-6}
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
# The short fuzzing run of CI (FPS_FUZZ_SECONDS per target; 0 skips it).
fuzz_seconds=${FPS_FUZZ_SECONDS:-30}
if [[ "$fuzz_seconds" != 0 ]]; then FPS_JOBS=$jobs scripts/fuzz.sh "$fuzz_seconds"; fi
