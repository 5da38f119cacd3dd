#!/usr/bin/env bash
# wine-session.sh BUILD_DIR COMMAND [ARGS...]
# Runs COMMAND with one persistent wineserver up for the prefix of BUILD_DIR,
# so that each Windows program starts in tens of milliseconds instead of
# half a second, and ends that wineserver (and whatever still runs in the
# prefix) afterwards. Exits with COMMAND's status.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$1
shift
"$here/wine-prefix.sh" "$root"
# shellcheck source=tools/setup/wine-env.sh
. "$here/wine-env.sh" "$root"

end_session() { "${wine_cmd[@]}" wineserver -k 2>/dev/null || true; }
trap end_session EXIT
"${wine_cmd[@]}" wineserver -p </dev/null >/dev/null 2>&1
# Start the prefix's service processes and the desktop window now, with
# their output to /dev/null: started by a test, they would inherit its
# output pipe and hold it open after the test ends, so ctest would wait on
# it until the timeout.
"${wine_cmd[@]}" wine rundll32.exe user32.dll,GetDesktopWindow \
  </dev/null >/dev/null 2>&1 || true
status=0
"$@" || status=$?
exit $status
