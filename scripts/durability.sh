#!/usr/bin/env bash
# The long store durability run: a game killed with SIGKILL at random moments while it buys and
# settles, checked on every reopen. Usage: scripts/durability.sh [KILLS] (default 10000).
# CI runs 200 kills as part of the test suite (StoreDurability in engine_tests).
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-10000}
preset=${FPS_PRESET:-release}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${FPS_JOBS:-6}" --target engine_tests
start=$(date +%s)
FPS_DURABILITY_KILLS="$kills" "build/$preset/tests/engine_tests" \
  --gtest_filter='StoreDurability.*' --gtest_brief=1
echo "durability: $kills kills passed in $(( $(date +%s) - start )) s"
