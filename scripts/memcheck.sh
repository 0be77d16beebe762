#!/usr/bin/env bash
# Resident memory of the game playing itself headless: peak at most 32 MB over 50 missions, and
# no growth from mission to mission. Prints the resident size after each mission, the peak and
# the trend; exits 1 when a goal is missed.
#
#   scripts/memcheck.sh [MISSIONS]      (default 50; release build, a store file on disk)
#
# FPS_PRESET picks the build (default release; the sanitizers' builds use far more memory).
set -euo pipefail
cd "$(dirname "$0")/.."

missions=${1:-50}
preset=${FPS_PRESET:-release}
peak_goal_kb=$((32 * 1024))
growth_goal_kb=1024  # the last missions may sit at most this much above the early ones

if ! [[ $missions =~ ^[0-9]+$ ]] || ((missions < 20)); then
  echo "memcheck: needs a whole number of missions, 20 or more, not $missions" >&2
  exit 2
fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 6 --target fps-game >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status_kb() {  # FIELD PID: a size from /proc/PID/status in kB, or nothing once it has ended
  awk -v f="$1:" '$1 == f { print $2 }' "/proc/$2/status" 2>/dev/null || true
}

# The game as a co-process, so that its memory can be read at each of its mission lines.
coproc GAME { exec "build/$preset/fps-game" --headless --autoplay "$missions" \
  --store "$work/save.db" --seed 1 2>"$work/err.txt"; }
pid=$GAME_PID
rss=()
peak=0
summary=""
while IFS= read -r line <&"${GAME[0]}"; do
  case $line in
    mission*)
      r=$(status_kb VmRSS "$pid")
      h=$(status_kb VmHWM "$pid")
      rss+=("${r:-0}")
      ((${h:-0} > peak)) && peak=${h:-0}
      echo "$line | rss ${r:-?} kB"
      ;;
    autoplay:*)
      h=$(status_kb VmHWM "$pid")
      ((${h:-0} > peak)) && peak=${h:-0}
      summary=$line
      ;;
  esac
done
code=0
wait "$pid" || code=$?
cat "$work/err.txt" >&2
echo "$summary"
if ((code != 0)) || ((${#rss[@]} != missions)); then
  echo "memcheck: the game ended with $code after ${#rss[@]} of $missions missions" >&2
  exit 1
fi

# Trend: the mean of the last ten missions against ten from the middle of the run. The first
# missions are left out: the caches fill and the levels bring more enemies as they go up, then
# the size stays.
mean() { local s=0; for v in "$@"; do s=$((s + v)); done; echo $((s / $#)); }
early=$(mean "${rss[@]:$((missions * 2 / 5)):10}")
late=$(mean "${rss[@]: -10}")
growth=$((late - early))
echo "memcheck: peak ${peak} kB (goal ${peak_goal_kb} kB); rss mid-run ${early} kB, last ${late} kB," \
  "growth ${growth} kB (goal at most ${growth_goal_kb} kB)"
failed=0
((peak <= peak_goal_kb)) || { echo "memcheck: the peak is over the goal" >&2; failed=1; }
((growth <= growth_goal_kb)) || { echo "memcheck: memory grows from mission to mission" >&2; failed=1; }
exit $failed
