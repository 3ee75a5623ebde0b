#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of fuzz/ (clang 16, AddressSanitizer and
# UndefinedBehaviorSanitizer), one after another.
#
#   scripts/fuzz.sh build         configure and build the targets
#   scripts/fuzz.sh run [TARGET]  fuzz each target for FUZZ_SECONDS (default 300)
#   scripts/fuzz.sh test          each target over its corpus plus 20 s of new inputs
#
# Each run works on a scratch copy of fuzz/corpus/<target>/ in the build folder, so
# the seeds in the repository never change; what a run finds (crash-*, timeout-*,
# leak-*) lands in <build>/fuzz-work/<target>/. Any finding makes the script fail.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-2}
# Stacks are read with clang 16's llvm-symbolizer when it is there; an older one
# cannot read clang 16's debug information, so binutils does it otherwise.
symbolizer=/usr/lib/llvm-16/bin/llvm-symbolizer
[ -x "$symbolizer" ] || symbolizer=$(command -v addr2line || true)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:external_symbolizer_path=$symbolizer}
targets=(site_answer ofp_answer rref_reply simconnect_record bridge_datagram settings_text api_key_redirect cli_options)

# Longest input each target tries: a site answer must be able to nest deep.
max_len_of() {
  case $1 in
    site_answer | ofp_answer) echo 200000 ;;
    rref_reply | simconnect_record | bridge_datagram) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

build_targets() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
      -DPELMORA_FUZZ=ON -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_BENCH=OFF \
      -DPELMORA_BUILD_DESKTOP=OFF -DPELMORA_BUILD_TOOLS=OFF ${FUZZ_CMAKE_FLAGS:-}
  fi
  cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"
}

# fuzz_one TARGET SECONDS: 0 when nothing was found.
fuzz_one() {
  local target=$1 seconds=$2
  local work=$build/fuzz-work/$target
  rm -rf "$work"
  mkdir -p "$work/corpus"
  cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
  local dict=()
  [ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
  local status=0
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len="$(max_len_of "$target")" \
    -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" "${dict[@]}" \
    "$work/corpus" >"$work/log" 2>&1 || status=$?
  local execs rate
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -1)
  if [ "$status" -ne 0 ]; then
    echo "FAIL $target after ${execs:-?} runs: see $work/log"
    grep -E '^==[0-9]+==ERROR|SUMMARY|^artifact_prefix|Test unit written' "$work/log" | head -5 | sed 's/^/     /'
    return 1
  fi
  echo "ok   $target: ${execs:-?} runs in ${seconds} s (${rate:-?}/s), corpus $(ls "$work/corpus" | wc -l) inputs"
}

fuzz_all() {
  local seconds=$1
  shift
  local failed=0
  for target in "$@"; do fuzz_one "$target" "$seconds" || failed=1; done
  return $failed
}

case ${1:-} in
  build) build_targets ;;
  run)
    build_targets
    if [ $# -ge 2 ]; then chosen=("${@:2}"); else chosen=("${targets[@]}"); fi
    fuzz_all "${FUZZ_SECONDS:-300}" "${chosen[@]}"
    ;;
  test)
    build_targets
    fuzz_all 20 "${targets[@]}"
    ;;
  *)
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
