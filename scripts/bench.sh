#!/usr/bin/env bash
# Builds the release preset and runs every benchmark program under bench/. Each program prints
# its figures beside the baseline it measured in the same run. Extra arguments go to every
# program (e.g. --benchmark_filter=Mission).
#
# The start-up figures include the bundled build's (the one that ships: dependencies from the
# pinned sources, linked in) when build/bundled is there; FPS_BENCH_BUNDLED=1 configures and builds
# it first (after `scripts/setup.sh bundled`, which fetches a pinned source it lacks),
# FPS_BENCH_BUNDLED=0 leaves it out.
#
# Then, where xvfb-run is installed (FPS_BENCH_WINDOW=0 skips it), the window on every screen of
# the game on Mesa's software renderer (LP_NUM_THREADS=4) at 1280x720 and 2340x1080: each
# screen's median and 99th-percentile frame from --bench-frames (the driver scripts in
# bench/window/ set it up), beside glmark2-es2's phong-shaded scene at the same size in the same
# run when glmark2-es2 is installed (Debian's glmark2-es2-x11).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "${FPS_JOBS:-6}"
bundled=${FPS_BENCH_BUNDLED:-}
[[ -z "$bundled" && -d build/bundled ]] && bundled=1
if [[ "$bundled" == 1 ]]; then
  scripts/setup.sh bundled
  cmake --preset bundled >/dev/null
  cmake --build --preset bundled -j "${FPS_JOBS:-6}" --target fps-game
else
  echo "== the bundled build is not measured (FPS_BENCH_BUNDLED=1 builds it)"
  export FPS_BUNDLED_GAME=/nonexistent
fi
for program in build/release/bench/*_bench; do
  echo "== $(basename "$program")"
  "$program" --benchmark_min_time="${FPS_BENCH_MIN_TIME:-0.5}" "$@"
done

[[ "${FPS_BENCH_WINDOW:-1}" == 0 ]] && exit 0
if ! command -v xvfb-run >/dev/null; then
  echo "== window: skipped, xvfb-run is not installed"
  exit 0
fi
frames=${FPS_BENCH_FRAMES:-300}
xvfb=(xvfb-run -a -s "-screen 0 2400x1200x24")
export LP_NUM_THREADS=4 SDL_AUDIODRIVER=dummy
# Screen, and the game's step per frame: the splash moves on after 4 s and the level-20 player
# falls after about 10 s, so their frames step less game time to stay on the screen measured.
# Night Ops (level 20, its lamps and torches lit) is the world with the most lights.
screens=(splash:0.004 main_menu:0.0166667 armoury:0.0166667 mission_level_1:0.0166667
  mission_level_20:0.008 night_ops:0.008 results:0.0166667 failure:0.0166667 tutorial:0.0166667
  vehicle_run:0.0166667)
for size in 1280x720 2340x1080; do
  width=${size%x*} height=${size#*x}
  if [[ $size == 2340x1080 ]]; then goal="median <= 16.7 ms, p99 <= 25 ms"; else goal="median <= 9 ms"; fi
  echo "== window $size (Mesa llvmpipe, LP_NUM_THREADS=4; goal: $goal, and <= 1.3x glmark2's phong)"
  phong=""
  if command -v glmark2-es2 >/dev/null; then
    phong=$("${xvfb[@]}" glmark2-es2 --off-screen -s "$size" -b shading:shading=phong:duration=5 2>&1 |
      sed -n 's/.*FrameTime: \([0-9.]*\) ms.*/\1/p' | head -1)
    echo "glmark2-es2 --off-screen phong $size: ${phong:-?} ms a frame"
  else
    echo "glmark2-es2 is not installed (Debian's glmark2-es2-x11): no baseline"
  fi
  for entry in "${screens[@]}"; do
    name=${entry%%:*} dt=${entry#*:}
    line=$("${xvfb[@]}" build/release/fps-game --store :memory: --width "$width" --height "$height" \
      --dt "$dt" --script "bench/window/$name.txt" --bench-frames "$frames" 2>/dev/null | grep '^bench ' || true)
    median=$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$line")
    ratio=""
    if [[ -n "$phong" && -n "$median" ]]; then
      ratio=$(awk -v m="$median" -v p="$phong" 'BEGIN { if (p > 0) printf ", %.2fx glmark2", m / p }')
    fi
    echo "$name: ${line:-no figure (the run failed)}$ratio"
  done
done
