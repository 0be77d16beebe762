#!/usr/bin/env bash
# Builds the game and its test suite on the bundled dependencies (Bullet, SQLite, SDL2 and
# SDL2_ttf compiled from the pinned sources, as the Android build compiles them) and runs the
# suite, on this machine's CPU. Heavy (SDL2 and FreeType from source): not part of test.sh.
# `test-bundled.sh --arm64` then runs scripts/test-arm64.sh and checks that the two CPUs play
# the same game: sixty autoplayed missions and a scripted fight from one seed must print the
# same lines.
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
# Two plays from one seed on both CPUs: sixty autoplayed missions (the last line's wall time is
# the one thing allowed to differ), and thirty seconds of a fight driven by a script, read out
# each second.
out=build/cpu-compare
mkdir -p "$out"
{
  echo "set Mode 1"; echo "set Level 4"; echo "load GamePlay"
  for i in $(seq 1 30); do
    echo "seconds 1"
    if ((i % 4 == 0)); then echo "fps kill plain"; fi
    printf 'fps hp\nfps enemies\nfps pos\nfps ammo\n'
  done
} >"$out/fight.txt"
plays=("--autoplay ${FPS_COMPARE_MISSIONS:-60}" "--script $out/fight.txt")
names=(autoplay fight)
for i in 0 1; do
  name=${names[$i]}
  read -ra play <<<"--headless --store :memory: --seed 1 ${plays[$i]}"
  build/bundled/fps-game "${play[@]}" 2>&1 | sed 's/, [0-9.]* s of wall time$//' >"$out/$name-x86-64.txt"
  qemu-aarch64 build/arm64/fps-game "${play[@]}" 2>&1 | sed 's/, [0-9.]* s of wall time$//' \
    >"$out/$name-arm64.txt"
  if ! diff -u "$out/$name-x86-64.txt" "$out/$name-arm64.txt" >"$out/$name.diff"; then
    echo "x86-64 and arm64 played the $name differently ($out/$name.diff):" >&2
    head -40 "$out/$name.diff" >&2
    exit 1
  fi
  echo "x86-64 and arm64, $name: the same $(wc -l <"$out/$name-x86-64.txt") lines"
done
