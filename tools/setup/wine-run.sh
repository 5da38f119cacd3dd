#!/usr/bin/env bash
# wine-run.sh BUILD_DIR PROGRAM [ARGS...]
# Runs a Windows program of the build tree BUILD_DIR under Wine, in that
# tree's prefix (made on first use). ".exe" is added when PROGRAM lacks it.
# Stdin is /dev/null: a program that reads the console would otherwise wait
# for ever. This is the cross-compiling emulator of the Windows build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 2 ]; then
  echo "usage: wine-run.sh BUILD_DIR PROGRAM [ARGS...]" >&2
  exit 2
fi
root=$1
program=$2
shift 2
# shellcheck source=tools/setup/wine-env.sh
. "$here/wine-env.sh" "$root"
[ -e "$wine_ready" ] || "$here/wine-prefix.sh" "$root" >&2

shopt -s nocasematch
[[ "$program" == *.exe ]] || program="$program.exe"
exec "${wine_cmd[@]}" wine "$program" "$@" </dev/null
