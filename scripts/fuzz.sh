#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of fuzz/ (clang 16, AddressSanitizer and
# UndefinedBehaviorSanitizer), the ones fuzz/targets.txt lists.
#
#   scripts/fuzz.sh build         configure and build the targets
#   scripts/fuzz.sh run [TARGET]  fuzz each target until it has tried FUZZ_RUNS inputs
#                                 (ten million unless given) in FUZZ_JOBS jobs side by
#                                 side (half this machine's cores unless given), or
#                                 for FUZZ_SECONDS each when that is given
#   scripts/fuzz.sh test          each target over its corpus plus 20 s of new inputs,
#                                 FUZZ_JOBS targets at once
#
# Each run works on a scratch copy of fuzz/corpus/<target>/ in the build folder, so
# the seeds in the repository never change; what a run finds (crash-*, timeout-*,
# leak-*) lands in <build>/fuzz-work/<target>/. Any finding makes the script fail.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
# the build's jobs, and the fuzzing jobs that run side by side
cores=$(nproc 2>/dev/null || echo 2)
build_jobs=${FUZZ_BUILD_JOBS:-$cores}
jobs=${FUZZ_JOBS:-$((cores > 3 ? cores / 2 : 1))}
runs=${FUZZ_RUNS:-10000000}
# Stacks are read with clang 16's llvm-symbolizer when it is there; an older one
# cannot read clang 16's debug information, so binutils does it otherwise.
symbolizer=/usr/lib/llvm-16/bin/llvm-symbolizer
[ -x "$symbolizer" ] || symbolizer=$(command -v addr2line || true)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:external_symbolizer_path=$symbolizer}

# The targets and the longest input each tries, from fuzz/targets.txt.
targets=()
declare -A longest
while read -r name max_len _; do
  targets+=("$name")
  longest[$name]=$max_len
done < <(grep -E '^[a-z]' "$root/fuzz/targets.txt")

build_targets() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
      -DPELMORA_FUZZ=ON -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_BENCH=OFF \
      -DPELMORA_BUILD_DESKTOP=OFF -DPELMORA_BUILD_TOOLS=OFF ${FUZZ_CMAKE_FLAGS:-}
  fi
  cmake --build "$build" -j "$build_jobs" --target "${targets[@]/#/fuzz_}"
}

# A fresh scratch folder for TARGET with a copy of its seeds; echoes its path.
prepare_work() {
  local work=$build/fuzz-work/$1
  rm -rf "$work"
  mkdir -p "$work/corpus"
  cp "$root/fuzz/corpus/$1/"* "$work/corpus/"
  echo "$work"
}

# The options every run of TARGET takes.
fuzz_options() {
  local options=(-max_len="${longest[$1]}" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$build/fuzz-work/$1/")
  [ -f "$root/fuzz/$1.dict" ] && options+=(-dict="$root/fuzz/$1.dict")
  echo "${options[@]}"
}

# stat_sum FIELD LOG...: the field of libFuzzer's final stats, added up over the logs.
stat_sum() {
  local field=$1
  shift
  sed -n "s/^stat::$field: *//p" "$@" | awk '{ sum += $1 } END { printf "%d", sum }'
}

report_failure() {
  local target=$1 work=$2
  shift 2
  echo "FAIL $target after $(stat_sum number_of_executed_units "$@") runs: see $work"
  grep -hE '^==[0-9]+== ?ERROR|SUMMARY|Test unit written' "$@" | head -5 | sed 's/^/     /'
}

# fuzz_for TARGET SECONDS: one process for SECONDS; 0 when nothing was found.
fuzz_for() {
  local target=$1 seconds=$2 work status=0
  work=$(prepare_work "$target")
  # shellcheck disable=SC2046
  "$build/bin/fuzz_$target" -max_total_time="$seconds" $(fuzz_options "$target") "$work/corpus" \
    >"$work/log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    report_failure "$target" "$work" "$work/log"
    return 1
  fi
  echo "ok   $target: $(stat_sum number_of_executed_units "$work/log") runs in ${seconds} s" \
    "($(stat_sum average_exec_per_sec "$work/log")/s), corpus $(ls "$work/corpus" | wc -l) inputs"
}

# fuzz_runs TARGET: FUZZ_RUNS inputs in all, shared out among FUZZ_JOBS jobs that
# share the corpus; each writes its log fuzz-N.log into the scratch folder.
fuzz_runs() {
  local target=$1 work status=0 started ended
  work=$(prepare_work "$target")
  started=$(date +%s)
  # shellcheck disable=SC2046
  (cd "$work" && "$build/bin/fuzz_$target" -jobs="$jobs" -workers="$jobs" -runs=$(((runs + jobs - 1) / jobs)) \
    $(fuzz_options "$target") "$work/corpus" >"$work/log" 2>&1) || status=$?
  ended=$(date +%s)
  local logs=("$work"/fuzz-*.log)
  if [ "$status" -ne 0 ]; then
    report_failure "$target" "$work" "${logs[@]}"
    return 1
  fi
  local seconds=$((ended - started > 0 ? ended - started : 1)) executed
  executed=$(stat_sum number_of_executed_units "${logs[@]}")
  echo "ok   $target: $executed runs in $seconds s over $jobs jobs ($((executed / seconds))/s)," \
    "corpus $(ls "$work/corpus" | wc -l) inputs"
}

# fuzz_all SECONDS|"" TARGET...: by time when SECONDS is given, else by runs.
fuzz_all() {
  local seconds=$1
  shift
  local failed=0
  for target in "$@"; do
    if [ -z "${longest[$target]:-}" ]; then
      echo "FAIL $target: not in fuzz/targets.txt"
      failed=1
    elif [ -n "$seconds" ]; then
      fuzz_for "$target" "$seconds" || failed=1
    else
      fuzz_runs "$target" || failed=1
    fi
  done
  return $failed
}

# The same, up to FUZZ_JOBS targets at once: each run is its own process with its own
# work folder, and the 20 s are wall time, so a wide machine finishes sooner. The
# results are printed in the targets' order.
fuzz_side_by_side() {
  local seconds=$1
  shift
  local failed=0 target
  mkdir -p "$build/fuzz-work"
  for target in "$@"; do
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
    {
      status=0
      fuzz_for "$target" "$seconds" >"$build/fuzz-work/$target.result" 2>&1 || status=$?
      echo "$status" >"$build/fuzz-work/$target.status"
    } &
  done
  wait
  for target in "$@"; do
    cat "$build/fuzz-work/$target.result"
    [ "$(cat "$build/fuzz-work/$target.status")" = 0 ] || failed=1
  done
  return $failed
}

case ${1:-} in
  build) build_targets ;;
  run)
    build_targets
    if [ $# -ge 2 ]; then chosen=("${@:2}"); else chosen=("${targets[@]}"); fi
    fuzz_all "${FUZZ_SECONDS:-}" "${chosen[@]}"
    ;;
  test)
    build_targets
    fuzz_side_by_side 20 "${targets[@]}"
    ;;
  *)
    sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
