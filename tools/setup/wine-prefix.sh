#!/usr/bin/env bash
# wine-prefix.sh BUILD_DIR
# Makes the Wine prefix BUILD_DIR/wineprefix (home: BUILD_DIR/winehome) once.
# It is created under LANG=zh_CN.UTF-8 so that its ANSI code page is 936 and
# its fonts are Chinese; a prefix left half-made by an interrupted run is
# made again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
# shellcheck source=tools/setup/wine-env.sh
. "$here/wine-env.sh" "$1"

[ -e "$wine_ready" ] && exit 0

if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf8'; then
  echo "wine-prefix: the zh_CN.UTF-8 locale is missing (run tools/setup/install-deps.sh)" >&2
  exit 1
fi

mkdir -p "$wine_root"
exec 9>"$wine_root/wineprefix.lock"
flock 9
[ -e "$wine_ready" ] && exit 0

echo "wine-prefix: creating $WINEPREFIX"
rm -rf "$WINEPREFIX"
mkdir -p "$wine_home"
"${wine_cmd[@]}" wineboot --init </dev/null
"${wine_cmd[@]}" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
  </dev/null >/dev/null
"${wine_cmd[@]}" wine reg add 'HKCU\Console' /v FaceName /t REG_SZ /d 'WenQuanYi Micro Hei Mono' /f \
  </dev/null >/dev/null
"${wine_cmd[@]}" wineserver -w
touch "$wine_ready"
