#!/usr/bin/env bash
# Builds the optimised tree and prints one table of bench/bench_frame: each
# row's time per iteration, the buffer bytes it reads plus writes per
# nanosecond, its cost per byte as a multiple of memcpy's in the same run, and
# items per second (triangles for the fillers, frames for the timeline and the
# whole demo). Runs on one processor (QOR_BENCH_CPU, default 0) when taskset
# is there. Extra arguments go to the benchmark program, e.g.
#   bash scripts/bench.sh --benchmark_filter='blit|memcpy'
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$(nproc)" > /dev/null

pin=()
command -v taskset > /dev/null && pin=(taskset -c "${QOR_BENCH_CPU:-0}")
csv=$(cd build && "${pin[@]}" bench/bench_frame --benchmark_format=csv "$@" 2> /dev/null)

# CSV columns: name,iterations,real_time,cpu_time,time_unit,bytes_per_second,
# items_per_second,label,error_occurred,error_message
awk -F, '
  /^name,/ { started = 1; next }
  !started { next }
  {
    gsub(/"/, "", $1)
    n++; name[n] = $1; t = $3; unit = $5
    us[n] = unit == "ns" ? t / 1000 : unit == "ms" ? t * 1000 : unit == "s" ? t * 1e6 : t
    bps[n] = $6; ips[n] = $7; err[n] = $9
    if ($1 == "BM_memcpy") memcpy_bps = $6
  }
  END {
    printf "%-40s %12s %9s %10s %12s\n", "row", "time us", "bytes/ns", "x memcpy", "items/s"
    for (i = 1; i <= n; i++) {
      if (err[i] == "true") { printf "%-40s %s\n", name[i], "skipped (see bench_frame)"; continue }
      b = bps[i] == "" ? "" : sprintf("%.2f", bps[i] / 1e9)
      r = (bps[i] == "" || memcpy_bps == "") ? "" : sprintf("%.2f", memcpy_bps / bps[i])
      it = ips[i] == "" ? "" : sprintf("%.0f", ips[i])
      printf "%-40s %12.2f %9s %10s %12s\n", name[i], us[i], b, r, it
    }
  }' <<< "$csv"
