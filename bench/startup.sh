#!/usr/bin/env bash
# bench/startup.sh [RUNS]: start-up figures of the release builds, for people
# (not a test). On an Xvfb display of its own without a window manager, in
# one run: the Linux program against startup-floor (an FLTK window of the
# same size showing the main window's texts in the same fonts and sizes),
# each started RUNS times (default 10): median time from start to the window
# being mapped, median processor time used by then (steadier than the wall
# time on a busy machine), median resident memory at that moment and median peak
# resident memory half a second later (the version check, which starts
# with the window, is then under way); then the size of the Windows
# executable. Builds what it needs (presets linux-release and
# windows-release).
set -euo pipefail
. "$(dirname "$0")/common.sh"
cd "$root"
runs=${1:-10}

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$jobs" --target muxbrisk muxbrisk-batch maptime startup-floor >/dev/null
rel=$root/build/linux-release

tmp=$(mktemp -d)
bench_on_exit 'rm -rf "$tmp"'
xvfb=
bench_on_exit '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; wait 2>/dev/null || true'
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -d '\n' <"$tmp/display")"
export HOME=$tmp

# The program writes data.ini beside itself: run a copy in the scratch folder,
# once before timing so that the timed starts read an existing file.
cp "$rel/app/muxbrisk" "$rel/app/muxbrisk-batch" "$tmp/"
"$rel/tools/startup/maptime" 1 "Muxbrisk v1.0" "$tmp/muxbrisk" >/dev/null

program=$("$rel/tools/startup/maptime" "$runs" "Muxbrisk v1.0" "$tmp/muxbrisk" | sed -n 's/^median: //p')
floor=$("$rel/tools/startup/maptime" "$runs" "Muxbrisk floor" "$rel/tools/startup/startup-floor" | sed -n 's/^median: //p')

ms() { sed 's/ ms,.*//' <<<"$1"; }
cpu() { sed 's/.*, \([0-9.]*\) ms CPU.*/\1/' <<<"$1"; }
kb() { sed 's/.*, \([0-9]*\) kB at map.*/\1/' <<<"$1"; }
peak() { sed 's/.*, \([0-9]*\) kB peak/\1/' <<<"$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "| figure (median of $runs) | muxbrisk | floor | ratio |"
echo "|---|---|---|---|"
echo "| start to window mapped (ms) | $(ms "$program") | $(ms "$floor") | $(ratio "$(ms "$program")" "$(ms "$floor")") |"
echo "| processor time to the map, all threads (ms) | $(cpu "$program") | $(cpu "$floor") | $(ratio "$(cpu "$program")" "$(cpu "$floor")") |"
echo "| RSS at the map (kB) | $(kb "$program") | $(kb "$floor") | $(ratio "$(kb "$program")" "$(kb "$floor")") |"
echo "| peak RSS 0.5 s later (kB) | $(peak "$program") | $(peak "$floor") | $(ratio "$(peak "$program")" "$(peak "$floor")") |"
echo "| program file (bytes) | $(stat -c %s "$rel/app/muxbrisk") | $(stat -c %s "$rel/tools/startup/startup-floor") | |"
if [ -f build/win-release/app/muxbrisk.exe ]; then
  echo "| muxbrisk.exe (bytes) | $(stat -c %s build/win-release/app/muxbrisk.exe) | | |"
fi
