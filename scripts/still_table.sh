#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game left alone on its table: whole-process CPU and wake-ups over a stretch of time.
#   scripts/still_table.sh GAME [SETTLE_SECONDS] [SECONDS]
# Starts GAME (build/velmora.app/Contents/MacOS/velmora, or the OpenGL trace build
# build/trace-gl/velmora.app/Contents/MacOS/velmora) with a fresh HOME under the current
# DISPLAY, leaves it SETTLE_SECONDS (default 25: the start animation, the help zoom and the
# help page over the table), then reads /proc for SECONDS (default 10): the process's user
# + system CPU ticks (100 a second) and, for each thread that did anything, its ticks and
# voluntary context switches (each one a sleep ended by a wake-up).
set -u
game=$1 settle=${2:-25} secs=${3:-10}
home=$(mktemp -d)
HOME=$home "$game" >/dev/null 2>&1 &
pid=$!
sleep "$settle"
snap() {
    for t in /proc/$pid/task/*; do
        echo "$(basename "$t") $(tr ' ' _ < "$t/comm") $(awk '{print $14+$15}' "$t/stat") $(awk '/^voluntary/ {print $2}' "$t/status")"
    done | sort
}
before=$(snap); t0=$(awk '{print $14+$15}' /proc/$pid/stat)
sleep "$secs"
after=$(snap); t1=$(awk '{print $14+$15}' /proc/$pid/stat)
kill -TERM "$pid"; wait "$pid"
rm -rf "$home"
echo "process: $((t1 - t0)) ticks in ${secs} s"
join <(echo "$before") <(echo "$after") |
    awk '{d = $6 - $3; w = $7 - $4; if (d > 0 || w > 0) print "  thread " $2 ": " d " ticks, " w " wake-ups"}'
