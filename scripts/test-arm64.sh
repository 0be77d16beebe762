#!/usr/bin/env bash
# Cross-builds the engine, the game and the headless test suite for 64-bit ARM (the phones' CPU)
# on the bundled dependencies (Bullet, SQLite, SDL2, SDL2_ttf, simdjson from the pinned sources,
# as on the phone) and runs the suite under qemu's user mode. The window tests skip themselves
# there: the emulated run has no display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh arm64
jobs=${FPS_JOBS:-6}
start=$SECONDS
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"
ctest --preset arm64 -j "$jobs"
# The committed recordings (ctest replayed them above), their verdicts as this run's result: the
# phone's CPU gives the digests recorded on x86-64.
for recording in tests/data/fight-minute.rec tests/data/autoplay-20.rec; do
  echo "arm64: $recording: $(qemu-aarch64 build/arm64/fps-game --headless --replay "$recording" |
    tail -n 1)"
done
echo "arm64: built and tested in $((SECONDS - start)) s"
