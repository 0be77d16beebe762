#!/usr/bin/env bash
# Cross-builds the engine, the game and the headless test suite for 64-bit ARM (the phones' CPU)
# on the bundled dependencies (Bullet, SQLite, SDL2, SDL2_ttf from the pinned sources, as on the
# phone) and runs the suite under qemu's user mode. The window tests skip themselves there: the
# emulated run has no display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh arm64
jobs=${FPS_JOBS:-6}
start=$SECONDS
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"
ctest --preset arm64 -j "$jobs"
echo "arm64: built and tested in $((SECONDS - start)) s"
