#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and fuzzes each for SECONDS, starting from
# the seed corpus under fuzz/corpus/. Usage: scripts/fuzz.sh [SECONDS] (default 30, as in CI;
# the documented long run is scripts/fuzz.sh 600). A crash, hang or sanitizer report fails the
# run and leaves the input under build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DFPS_FUZZ=ON -DFPS_BUILD_TESTS=OFF -DFPS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${FPS_JOBS:-6}" --target scene_file_fuzz driver_command_fuzz progress_file_fuzz \
  recording_fuzz
mkdir -p "$build/artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in ${FPS_FUZZ_TARGETS:-scene_file_fuzz driver_command_fuzz progress_file_fuzz recording_fuzz}; do
  seeds=fuzz/corpus/${target%_fuzz}
  # Found inputs go to a working corpus of the build, never into the committed seeds.
  work=$build/corpus/${target%_fuzz}
  mkdir -p "$work"
  echo "fuzz: $target for $seconds s"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$work" "$seeds" 2>"$build/$target.log" || {
    tail -n 60 "$build/$target.log"
    echo "fuzz: $target FAILED (log: $build/$target.log)"
    exit 1
  }
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ *DONE)" "$build/$target.log" || true
done
echo "fuzz: no crash, hang or sanitizer report"
