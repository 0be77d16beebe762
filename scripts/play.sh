#!/usr/bin/env bash
# Sets up, builds and runs the game. Without a display (and without arguments) the game plays
# a few missions by itself, headless, on a store of its own: FPS_AUTOPLAY missions (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j 6 --target fps-game
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && $# -eq 0 ]]; then
  missions=${FPS_AUTOPLAY:-3}
  echo "play: no display; the game plays $missions missions by itself (headless)" >&2
  exec build/release/fps-game --headless --store :memory: --autoplay "$missions"
fi
exec build/release/fps-game "$@"
