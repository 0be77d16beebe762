#!/usr/bin/env bash
# The long store durability run, in three parts:
#  - kills: a game killed with SIGKILL at random moments while it buys and settles, checked on
#    every reopen (StoreDurability in engine_tests; CI runs 200 kills in the suite);
#  - a full disk: the real game on a small tmpfs that fills up before it starts and in the middle
#    of a game (needs root and a mount namespace; skipped, saying so, where the machine has none);
#  - two copies: two games on one store at once, the second killed or quitting at random.
# Usage: scripts/durability.sh [KILLS] [ROUNDS] (defaults 10000 and 20).
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-10000}
rounds=${2:-20}
preset=${FPS_PRESET:-release}
game="$PWD/build/$preset/fps-game"

fail() {
  echo "durability: $*" >&2
  exit 1
}

# One headless game on STORE with the commands on standard input; its answers on standard output,
# what it tells the player on standard error (into ERR).
play() {
  local store=$1 err=$2
  "$game" --headless --store "$store" --scene MainMenu 2>"$err"
}

# --- a full disk ------------------------------------------------------------------------------
full_disk_rounds() {
  local dir=$1 store=$1/save.db err out
  err=$(mktemp)
  for ((round = 0; round < rounds; ++round)); do
    rm -f "$dir"/* 2>/dev/null || true
    echo "set TotalEarning 12345" | play "$store" "$err" >/dev/null
    # Full before the start: the game plays from the store, says so, and leaves it.
    head -c 1000000 /dev/zero >"$dir/filler" 2>/dev/null || true
    out=$(printf 'get TotalEarning\nset TotalEarning 1\nframes %d\n' $((RANDOM % 30 + 1)) |
      play "$store" "$err" | sed -n 1p)
    [[ $out == 12345 ]] || fail "full disk, round $round: the game read $out, not 12345"
    grep -q "the disk is full: progress is not being saved" "$err" ||
      fail "full disk, round $round: the player was not told: $(cat "$err")"
    rm -f "$dir/filler"
    out=$(echo "get TotalEarning" | play "$store" "$err")
    [[ $out == 12345 ]] || fail "full disk, round $round: with space again the game read $out"
    ls "$dir" | grep -q corrupt && fail "full disk, round $round: a store was set aside"
    # Full in the middle of a game: every frame's writes are kept and saved once there is room.
    coproc GAME { play "$store" "$err"; }
    local answer n=$((RANDOM % 20 + 1))
    for ((i = 1; i <= 40; ++i)); do
      ((i == n)) && { head -c 1000000 /dev/zero >"$dir/filler" 2>/dev/null || true; }
      echo "set TotalEarning $((20000 + i))" >&"${GAME[1]}"
      read -r answer <&"${GAME[0]}"
      echo "frames 1" >&"${GAME[1]}"
      read -r answer <&"${GAME[0]}"
    done
    rm -f "$dir/filler"
    echo "frames 1" >&"${GAME[1]}"
    read -r answer <&"${GAME[0]}"
    echo "quit" >&"${GAME[1]}"
    read -r answer <&"${GAME[0]}" || true
    wait "$GAME_PID" || true
    out=$(echo "get TotalEarning" | play "$store" "$err")
    [[ $out == 20040 ]] || fail "full disk mid-game, round $round: the store kept $out, not 20040"
  done
  rm -f "$err"
  echo "durability: $rounds full-disk rounds passed"
}

if [[ ${FPS_IN_NAMESPACE:-} == 1 ]]; then
  # Inside the mount namespace made below: mount, play, leave.
  mount -t tmpfs -o size=256k fps-durability "$FPS_DISK"
  full_disk_rounds "$FPS_DISK"
  exit 0
fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${FPS_JOBS:-6}" --target engine_tests fps-game
start=$(date +%s)
FPS_DURABILITY_KILLS="$kills" "build/$preset/tests/engine_tests" \
  --gtest_filter='StoreDurability.*:*FullDisk*:TwoCopies.*:*JournalTest*:StoreFaults.*' \
  --gtest_brief=1
echo "durability: $kills kills passed in $(( $(date +%s) - start )) s"

disk=$(mktemp -d)
if [[ $(id -u) == 0 ]] && command -v unshare >/dev/null &&
  unshare -m true 2>/dev/null; then
  FPS_IN_NAMESPACE=1 FPS_DISK="$disk" unshare -m "$0" "$kills" "$rounds" >/dev/null ||
    fail "the full-disk run failed"
  echo "durability: $rounds full-disk rounds passed"
else
  echo "durability: full-disk run skipped (needs root and a mount namespace for a small tmpfs);" \
    "the FullDisk tests above fill a disk through SQLite's file layer instead"
fi
rmdir "$disk" 2>/dev/null || true

# --- two copies -------------------------------------------------------------------------------
dir=$(mktemp -d)
store="$dir/save.db"
err=$(mktemp)
err2=$(mktemp)
for ((round = 0; round < rounds; ++round)); do
  rm -f "$dir"/*
  echo "set TotalEarning 12345" | play "$store" "$err" >/dev/null
  coproc FIRST { play "$store" "$err"; }
  echo "frames 2" >&"${FIRST[1]}"
  read -r answer <&"${FIRST[0]}"
  # The second copy buys a weapon while the first completes a mission.
  out=$(printf 'get TotalEarning\nset TotalEarning 11345\nset Weapon3 1\nframes 3\n' |
    play "$store" "$err2" | sed -n 1p)
  [[ $out == 12345 ]] || fail "two copies, round $round: the second copy read $out"
  grep -q "the progress is open in another copy of the game and will not be saved here" "$err2" ||
    fail "two copies, round $round: the second copy did not say so: $(cat "$err2")"
  echo "set TotalEarning 12845" >&"${FIRST[1]}"
  read -r answer <&"${FIRST[0]}"
  echo "frames 1" >&"${FIRST[1]}"
  read -r answer <&"${FIRST[0]}"
  if ((RANDOM % 2)); then
    kill -9 "$FIRST_PID"  # killed: the lock goes with it
  else
    echo "quit" >&"${FIRST[1]}"
  fi
  wait "$FIRST_PID" 2>/dev/null || true
  out=$(printf 'get TotalEarning\nget Weapon3\n' | play "$store" "$err" | tr '\n' ' ')
  [[ $out == "12845 0 " ]] || fail "two copies, round $round: the store holds $out"
  grep -q "another copy" "$err" && fail "two copies, round $round: the lock outlived its copy"
done
rm -rf "$dir" "$err" "$err2"
echo "durability: $rounds two-copy rounds passed"
