#!/usr/bin/env bash
# Sets up, builds (sanitizers on) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
preset=${FPS_PRESET:-asan}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
# The short fuzzing run of CI (FPS_FUZZ_SECONDS per target; 0 skips it).
fuzz_seconds=${FPS_FUZZ_SECONDS:-30}
if [[ "$fuzz_seconds" != 0 ]]; then scripts/fuzz.sh "$fuzz_seconds"; fi
