#!/usr/bin/env bash
# tools/startup_bench.sh [program] [runs]
# Start-up figures of the Linux program, for people (not a test): the time from
# starting it until its main window is mapped and drawn, and its peak resident
# memory once the window is up. Runs on an X display of its own (Xvfb, no window
# manager). Default program: build/linux/app/muxbrisk; 10 runs, median shown.
set -euo pipefail
program=$(realpath "${1:-build/linux/app/muxbrisk}")
runs=${2:-10}
for tool in Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "startup_bench: $tool is missing" >&2; exit 1; }
done

tmp=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -d '\n' <"$tmp/display")"

# The program writes its data.ini beside itself: run a copy in the scratch folder.
cp "$program" "$tmp/muxbrisk"
[ -x "$(dirname "$program")/muxbrisk-batch" ] && cp "$(dirname "$program")/muxbrisk-batch" "$tmp/"

ms=()
kb=()
for i in $(seq "$runs"); do
  start=$(date +%s%N)
  HOME=$tmp "$tmp/muxbrisk" >/dev/null 2>&1 &
  pid=$!
  shown=
  for _ in $(seq 2000); do
    if xwininfo -name "Muxbrisk v1.0" 2>/dev/null | grep -q IsViewable; then shown=$(date +%s%N); break; fi
    sleep 0.002
  done
  [ -n "$shown" ] || { echo "startup_bench: the window did not appear" >&2; kill "$pid"; exit 1; }
  sleep 0.5
  kb+=("$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")")
  ms+=("$(( (shown - start) / 1000000 ))")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "runs: $runs"
echo "start to window shown: median $(median "${ms[@]}") ms (all: ${ms[*]})"
echo "peak resident memory: median $(median "${kb[@]}") KiB"
