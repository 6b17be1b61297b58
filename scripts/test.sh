#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: a normal build (each
# test on its own through CTest, then each test program whole in shuffled
# order), a build with AddressSanitizer and UndefinedBehaviorSanitizer, and a
# ThreadSanitizer build of the network driver. Any failure or sanitizer report
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
root=$(pwd)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp

run_flavour() {
  local flavour=$1; shift
  echo "=== $flavour build"
  bash scripts/build.sh "$flavour"
  echo "=== $flavour tests"
  ctest --test-dir "build/$flavour" -j "$jobs" --output-on-failure --no-tests=error "$@"
}

run_flavour release
echo "=== release test programs, each whole in shuffled order"
bash scripts/test-shuffled.sh build/release
run_flavour asan
run_flavour tsan -L lanx5716
