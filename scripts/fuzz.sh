#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the fuzz targets built in a fuzz build folder, each for a number of seconds, and
# prints each one's runs and executions per second. Fails when any target finds a crash,
# a leak, undefined behaviour, a timeout or an allocation beyond the memory limit; the
# input that did it is kept in BUILD/fuzz/artifacts/TARGET/ and the end of the target's
# log is shown. New inputs a target finds are kept in BUILD/fuzz/corpus/TARGET/, so the
# next run starts from them.
#
#   scripts/fuzz.sh BUILD SECONDS [TARGETS]      e.g. scripts/fuzz.sh build-fuzz 60 "png bmp"
#
# The targets run with HOME and TMPDIR in a temporary folder of their own (in memory when
# /dev/shm is there), removed afterwards: nothing fuzzed ever reaches a real save folder.
set -uo pipefail
build=${1:?fuzz build folder}
seconds=${2:-60}
only=${3:-}
here=$(cd "$(dirname "$0")/.." && pwd)
fuzz="$here/tests/fuzz"

targets=()
if [ -n "$only" ]; then
  for t in $only; do targets+=("$t"); done
else
  for f in "$fuzz"/fuzz_*.cpp; do n=$(basename "$f" .cpp); targets+=("${n#fuzz_}"); done
fi

tmp_base=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then tmp_base=/dev/shm; fi
work=$(mktemp -d "$tmp_base/velmora_fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=()
printf '%-12s %12s %10s  %s\n' target runs exec/s result
for t in "${targets[@]}"; do
  exe="$build/fuzz_$t"
  if [ ! -x "$exe" ]; then
    echo "no fuzz target $t (looked for $exe)"
    failed+=("$t")
    continue
  fi
  corpus="$build/fuzz/corpus/$t"
  artifacts="$build/fuzz/artifacts/$t"
  log="$build/fuzz/logs/$t.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")" "$work/$t/home" "$work/$t/tmp"
  dict=()
  [ -f "$fuzz/dict/$t.dict" ] && dict=(-dict="$fuzz/dict/$t.dict")
  HOME="$work/$t/home" TMPDIR="$work/$t/tmp" \
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -close_fd_mask=3 -artifact_prefix="$artifacts/" "${dict[@]}" "$corpus" "$fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  eps=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  result=ok
  if [ $rc -ne 0 ]; then result="FAILED (exit $rc, log $log)"; failed+=("$t"); fi
  printf '%-12s %12s %10s  %s\n' "$t" "${runs:-?}" "${eps:-?}" "$result"
  if [ $rc -ne 0 ]; then tail -n 40 "$log"; fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: every target ran ${seconds} s with no fault"
