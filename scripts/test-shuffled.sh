#!/usr/bin/env bash
# Runs every test program of one build whole, in shuffled order
# (--gtest_shuffle), several programs at a time. CTest runs one test per
# process, which hides tests that depend on what an earlier test left behind
# (the simulated module's configuration, environment variables, files).
#   scripts/test-shuffled.sh [build folder]   (default build/release)
# Each program's output goes to <build>/shuffled/<program>.log; the seed of
# its order is at the top of the log (rerun with --gtest_random_seed=N).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
list=$build/test-programs.txt
[ -f "$list" ] || { echo "no $list: configure and build $build first" >&2; exit 2; }
logs=$build/shuffled
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

run_one() {
  local program=$1 folder=$2 logs=$3
  local log=$logs/$(basename "$program").log
  if (cd "$folder" && timeout 900 "$program" --gtest_shuffle --gtest_random_seed=0) >"$log" 2>&1; then
    echo "ok      $(basename "$program")"
  else
    echo "FAILED  $(basename "$program") (see $log)"
    return 1
  fi
}
export -f run_one

# One line per program: path, tab, folder.
tr '\t' '\n' <"$list" | sed '/^$/d' |
  xargs -d '\n' -n 2 -P "$(nproc)" bash -c 'run_one "$1" "$2" "'"$logs"'"' _
