#!/usr/bin/env bash
# Fuzzes for real: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build/fuzz.
#   scripts/fuzz.sh TARGET [MINUTES]           one target (default 5 minutes)
#   scripts/fuzz.sh TARGET,TARGET... [MINUTES] several side by side
#   scripts/fuzz.sh all [MINUTES]              every target side by side
#   scripts/fuzz.sh --list
# New inputs that widen coverage go to build/fuzz/corpus/TARGET (seeded from
# fuzz/TARGET/corpus); a crashing input is left in build/fuzz/artifacts/TARGET
# and the script fails. Add such an input to fuzz/TARGET/corpus once mended.
set -euo pipefail
cd "$(dirname "$0")/.."
list_targets() {
  for d in fuzz/*/; do [[ -f $d/$(basename "$d").cpp ]] && basename "$d"; done
}
if [[ ${1:-} == --list || -z ${1:-} ]]; then
  list_targets
  [[ -n ${1:-} ]] && exit 0 || exit 2
fi
if [[ $1 == all ]]; then
  mapfile -t targets < <(list_targets)
else
  IFS=, read -r -a targets <<<"$1"
fi
minutes=${2:-5}
for target in "${targets[@]}"; do
  if [[ ! -f fuzz/$target/$target.cpp ]]; then
    echo "fuzz.sh: no target $target (scripts/fuzz.sh --list)" >&2
    exit 2
  fi
done
bash scripts/setup.sh
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  sudo_cmd=(); [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y clang libclang-rt-dev 2>/dev/null || "${sudo_cmd[@]}" apt-get install -y clang libclang-rt-14-dev
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link" "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  "-DCMAKE_EXE_LINKER_FLAGS=-shared-libasan" "-DCMAKE_SHARED_LINKER_FLAGS=-shared-libasan" \
  -DVELMORA_FUZZ=ON -DVELMORA_SANITIZE=address,undefined -DVELMORA_WERROR=OFF \
  -DVELMORA_BUILD_BENCHMARKS=OFF -DVELMORA_COMPONENTS= >/dev/null
cmake --build build/fuzz --target "${targets[@]/#/fuzz_}" -j "$(nproc)"

# The shared libraries (the display control) link the sanitizer runtime as a
# shared library too, so one runtime serves the program and what it loads.
runtime=$(dirname "$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)")
export LD_LIBRARY_PATH=$runtime${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:verify_asan_link_order=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0

# One process per target; the memory limit catches requests a real machine
# would refuse.
fuzz_one() {
  local target=$1 minutes=$2
  local corpus=build/fuzz/corpus/$target artifacts=build/fuzz/artifacts/$target
  local log=build/fuzz/$target.log
  mkdir -p "$corpus" "$artifacts"
  cp -n fuzz/"$target"/corpus/* "$corpus"/ 2>/dev/null || true
  local status=0
  "build/fuzz/bin/fuzz_$target" "$corpus" -max_total_time=$(( minutes * 60 )) \
    -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  if [[ $status -ne 0 ]]; then
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" || true
    echo "fuzz.sh: $target found a fault; the log is $log, the input in $artifacts" >&2
    return 1
  fi
  local runs rate
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "fuzz.sh: $target: ${runs:-?} runs in $minutes min (${rate:-?} per s), no finding"
}

pids=()
for target in "${targets[@]}"; do
  fuzz_one "$target" "$minutes" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
