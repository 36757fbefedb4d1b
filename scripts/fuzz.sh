#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs all of them
# at once, each for a bounded time. A crash, out-of-memory, timeout, leak or
# undefined behaviour fails the run, and the input that caused it is copied to
# tests/fuzz/regressions/<target>/, which ctest replays in every build from
# then on (commit it with the fix). Seeds: the generated data of build/ (so
# run after the Release build, as scripts/test.sh does) and the kept inputs.
#
#   bash scripts/fuzz.sh [seconds per target]    (default 60, or $QOR_FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${QOR_FUZZ_SECONDS:-60}}
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_FUZZ=ON \
  > /dev/null
cmake --build build-fuzz -j "$jobs"

bin=build-fuzz/tests/fuzz
kept=tests/fuzz/regressions
common=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
declare -A extra=(
  [fuzz_pictures]="-max_len=300000"
  [fuzz_mesh]="-dict=tests/fuzz/mesh.dict"
  [fuzz_raster]="-max_len=4096"
  [fuzz_options]="-dict=tests/fuzz/options.dict"
)
declare -A seeds=(
  [fuzz_pictures]="build/data/back build/data/envmap build/data/sprite"
  [fuzz_mesh]="build/data/obj3d"
  [fuzz_raster]=""
  [fuzz_options]=""
)
declare -A pids=()
for target in fuzz_pictures fuzz_mesh fuzz_raster fuzz_options; do
  corpus=build-fuzz/corpus/$target
  artifacts=build-fuzz/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  rm -f "$artifacts"/*
  existing_seeds=()
  for s in ${seeds[$target]} "$kept/$target"; do [ -d "$s" ] && existing_seeds+=("$s"); done
  # shellcheck disable=SC2086
  "$bin/$target" "${common[@]}" ${extra[$target]} -artifact_prefix="$artifacts/" \
    "$corpus" "${existing_seeds[@]}" > "build-fuzz/$target.log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in fuzz_pictures fuzz_mesh fuzz_raster fuzz_options; do
  status=0
  wait "${pids[$target]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$target.log" | tail -1)
  found=$(find "build-fuzz/artifacts/$target" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    mkdir -p "$kept/$target"
    for a in "build-fuzz/artifacts/$target"/*; do
      [ -f "$a" ] && cp "$a" "$kept/$target/" && echo "qor fuzz: $target: kept $kept/$target/$(basename "$a")"
    done
    echo "qor fuzz: $target FAILED after ${runs:-?} executions (exit $status); see build-fuzz/$target.log" >&2
    grep -m 3 -E "ERROR|runtime error|SUMMARY" "build-fuzz/$target.log" >&2 || true
  else
    echo "qor fuzz: $target: ${runs:-?} executions in ${seconds} s, no finding"
  fi
done
exit "$failed"
