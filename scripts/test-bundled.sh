#!/usr/bin/env bash
# Builds the game and its test suite on the bundled dependencies (Bullet, SQLite, SDL2 and
# SDL2_ttf compiled from the pinned sources, as the Android build compiles them) and runs the
# suite, on this machine's CPU. Heavy (SDL2 and FreeType from source): not part of test.sh.
# `test-bundled.sh --arm64` then runs scripts/test-arm64.sh and checks that the two CPUs play
# the same game: sixty autoplayed missions from one seed must print the same lines.
set -euo pipefail
cd "$(dirname "$0")/.."
arm64=false
case "${1:-}" in
  --arm64) arm64=true ;;
  "") ;;
  *) echo "usage: test-bundled.sh [--arm64]" >&2; exit 2 ;;
esac
scripts/setup.sh bundled
jobs=${FPS_JOBS:-6}
start=$SECONDS
cmake --preset bundled >/dev/null
cmake --build --preset bundled -j "$jobs"
ctest --preset bundled -j "$jobs"
echo "bundled: built and tested in $((SECONDS - start)) s"
$arm64 || exit 0

scripts/test-arm64.sh
# The last line gives the wall time, which is the one thing allowed to differ.
play=(--headless --store :memory: --seed 1 --autoplay "${FPS_COMPARE_MISSIONS:-60}")
out=build/cpu-compare
mkdir -p "$out"
build/bundled/fps-game "${play[@]}" 2>&1 | sed 's/, [0-9.]* s of wall time$//' >"$out/x86-64.txt"
qemu-aarch64 build/arm64/fps-game "${play[@]}" 2>&1 | sed 's/, [0-9.]* s of wall time$//' \
  >"$out/arm64.txt"
if ! diff -u "$out/x86-64.txt" "$out/arm64.txt" >"$out/diff.txt"; then
  echo "x86-64 and arm64 played differently ($(grep -c '^[-+][^-+]' "$out/diff.txt") lines):" >&2
  head -40 "$out/diff.txt" >&2
  exit 1
fi
echo "x86-64 and arm64: the same $(wc -l <"$out/x86-64.txt") lines"
