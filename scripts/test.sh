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

# The display's Qt host needs an X server with GL: its tests run under Xvfb,
# one at a time (they share the server's screen and clipboard), and fail
# there instead of skipping when GL is missing.
widget_tests='^PlotraWidgetTest\.'

run_flavour() {
  local flavour=$1; shift
  echo "=== $flavour build"
  bash scripts/build.sh "$flavour"
  echo "=== $flavour tests"
  ctest --test-dir "build/$flavour" -j "$jobs" --output-on-failure --no-tests=error -E "$widget_tests" "$@"
}

run_widget_tests() {
  local flavour=$1
  echo "=== $flavour display widget tests (Xvfb)"
  # strict_string_checks would flag libxkbcommon-x11's strndup of keymap
  # names, which is valid; the GL driver stays loaded to the end so that its
  # leaks can be matched against lsan.supp (the tests see to that). The leak
  # checker's own tracer now and then crashes at exit while the GL driver's
  # threads wind down (the test itself has passed by then): a failed test
  # gets one more run, and must pass in it.
  ASAN_OPTIONS=${ASAN_OPTIONS//:strict_string_checks=1/} PLOTRA_WIDGET_TESTS_REQUIRED=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24" env -u QT_QPA_PLATFORM \
    ctest --test-dir "build/$flavour" -j 1 --output-on-failure --no-tests=error --repeat until-pass:2 \
    -R "$widget_tests"
}

run_flavour release
run_widget_tests release
echo "=== release test programs, each whole in shuffled order"
bash scripts/test-shuffled.sh build/release
run_flavour asan
run_widget_tests asan
run_flavour tsan -L lanx5716
