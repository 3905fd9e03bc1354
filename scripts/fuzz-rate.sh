#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What each fuzz target does with a core of its own: a run of SECONDS from a copy of its
# seeds (never the seed folder itself: libFuzzer adds the inputs it finds to the folder it
# is given), HOME and TMPDIR in memory as scripts/fuzz.sh puts them, and the runs divided
# by the process's user and system time. Under load the figures drop too (caches and
# cores are shared), so the load average is printed with them.
#
#   scripts/fuzz-rate.sh BUILD [SECONDS] [TARGETS]    e.g. scripts/fuzz-rate.sh build-fuzz 15 "font png"
set -uo pipefail
build=${1:?fuzz build folder}
seconds=${2:-15}
only=${3:-}
here=$(cd "$(dirname "$0")/.." && pwd)
targets=()
if [ -n "$only" ]; then
  for t in $only; do targets+=("$t"); done
else
  for f in "$here"/tests/fuzz/fuzz_*.cpp; do n=$(basename "$f" .cpp); targets+=("${n#fuzz_}"); done
fi
tmp_base=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then tmp_base=/dev/shm; fi
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %10s %8s %8s %14s\n' target runs user_s sys_s inputs/cpu_s
for t in "${targets[@]}"; do
  work=$(mktemp -d "$tmp_base/velmora_fuzz_rate.XXXXXX")
  mkdir -p "$work/home" "$work/tmp" "$work/corpus"
  cp "$here/tests/fuzz/corpus/$t/"* "$work/corpus/"
  HOME="$work/home" TMPDIR="$work/tmp" ASAN_OPTIONS=detect_leaks=1 \
    /usr/bin/time -o "$work/time" -f "%U %S" "$build/fuzz_$t" -max_total_time="$seconds" \
      -print_final_stats=1 -close_fd_mask=3 "$work/corpus" >"$work/log" 2>&1
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  read -r user sys <"$work/time"
  printf '%-12s %10s %8s %8s %14s\n' "$t" "${runs:-?}" "$user" "$sys" \
    "$(awk -v r="${runs:-0}" -v u="$user" -v s="$sys" 'BEGIN { c = u + s; printf "%d", (c > 0 ? r / c : 0) }')"
  rm -rf "$work"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
