# shellcheck shell=bash
# shellcheck disable=SC2034  # the variables are for the scripts that source this
# Sourced by the Wine scripts: sets the environment every Wine command of the
# build tree $1 runs with. The locale and home go only to Wine commands,
# through "${wine_cmd[@]}", so that make and cmake never speak Chinese.
wine_root=$(cd "$1" && pwd)
export WINEPREFIX="$wine_root/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
wine_home="$wine_root/winehome"
wine_ready="$WINEPREFIX/.muxbrisk-ready"
wine_cmd=(env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LANGUAGE
          HOME="$wine_home" LANG=zh_CN.UTF-8)
