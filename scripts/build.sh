#!/usr/bin/env bash
# Configures and builds one flavour of the tree.
#   scripts/build.sh [release|asan|tsan]   (default release)
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
jobs=$(nproc)
# Optimised code for the tests and benchmarks; the sanitizer builds keep line
# tables for their reports and stay at -O1, which also keeps them quick to build.
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
sanitizer_flags=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
release_flags=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
# Every option is given each time, so a build folder configured by hand earlier
# cannot carry a stale choice into this flavour.
case "$flavour" in
  release) extra=("${release_flags[@]}" -DVELMORA_WERROR=ON -DVELMORA_SANITIZE= -DVELMORA_BUILD_BENCHMARKS=ON -DVELMORA_COMPONENTS=) ;;
  asan)    extra=("${sanitizer_flags[@]}" -DVELMORA_WERROR=OFF -DVELMORA_SANITIZE=address,undefined -DVELMORA_BUILD_BENCHMARKS=OFF -DVELMORA_COMPONENTS=) ;;
  # The network driver is the multi-threaded part; it gets a ThreadSanitizer build of its own.
  tsan)    extra=("${sanitizer_flags[@]}" -DVELMORA_WERROR=OFF -DVELMORA_SANITIZE=thread -DVELMORA_BUILD_BENCHMARKS=OFF "-DVELMORA_COMPONENTS=lanx5716;tools") ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" "${common[@]}" "${extra[@]}" >/dev/null
cmake --build "build/$flavour" -j "$jobs"
