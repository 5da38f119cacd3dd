#!/usr/bin/env bash
# tools/screenshots.sh [build dir] [output dir]
# Pictures of the Linux program's windows, in an openbox frame, for the README:
# builds muxbrisk_screenshots in the Linux build tree and runs it on an X
# display of its own. Defaults: build/linux, docs/screenshots/linux.
set -euo pipefail
build=${1:-build/linux}
out=${2:-docs/screenshots/linux}
for tool in Xvfb openbox import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (make deps installs it)" >&2; exit 1; }
done
cmake --build "$build" --target muxbrisk_screenshots
mkdir -p "$out"
out=$(cd "$out" && pwd)

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$tmp/display")"

HOME=$tmp XDG_CONFIG_HOME=$tmp XDG_CACHE_HOME=$tmp openbox --sm-disable 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
# openbox announces itself a little before it handles new windows.
sleep 1

"$build/tools/screenshots/muxbrisk_screenshots" "$out"
