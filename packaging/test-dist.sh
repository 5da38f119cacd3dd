#!/usr/bin/env bash
# test-dist.sh WINE_BUILD_DIR: checks the packages in dist/ as a person
# would meet them, under the X display in DISPLAY. The Debian package is
# unpacked into a scratch root and its programs started from there; the zip
# is unpacked and its exe started under Wine (in the prefix of
# WINE_BUILD_DIR). Ends with "dist: N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
wine_build=$1
version=$(sed -n 's/^project(muxbrisk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb=$root/dist/muxbrisk_${version}_amd64.deb
zip=$root/dist/muxbrisk-$version-win64.zip
scratch=$(mktemp -d)
passed=0
failed=0
started=()

cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT

check() {
  local name=$1
  shift
  if "$@"; then
    echo "[  PASSED  ] $name"
    passed=$((passed + 1))
  else
    echo "[  FAILED  ] $name"
    failed=$((failed + 1))
  fi
}

# Waits up to 60 s for a window of this process id with the main window's
# caption to be mapped.
window_of() {
  local pid=$1 i
  for i in $(seq 1 120); do
    if xdotool search --onlyvisible --pid "$pid" --name "Muxbrisk v1.0" >/dev/null 2>&1 ||
       xdotool search --onlyvisible --name "Muxbrisk v1.0" >/dev/null 2>&1; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}

deb_unpacks() { dpkg-deb -x "$deb" "$scratch/deb" && [ -x "$scratch/deb/usr/bin/muxbrisk" ]; }

deb_lists_its_files() {
  local files
  files=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for f in ./usr/bin/muxbrisk ./usr/bin/muxbrisk-cli ./usr/lib/muxbrisk/muxbrisk-batch \
    ./usr/share/applications/muxbrisk.desktop ./usr/share/icons/hicolor/48x48/apps/muxbrisk.png \
    ./usr/share/man/man1/muxbrisk.1.gz ./usr/share/man/man1/muxbrisk-cli.1.gz; do
    grep -qx "$f" <<<"$files" || { echo "missing $f"; return 1; }
  done
  # The packages named in Depends, without their versions: ffmpeg for the
  # jobs, and the library the programs load on first use (OpenSSL); the
  # page fetch speaks HTTP itself, so no HTTP client library is named.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
  for p in ffmpeg libssl3; do
    grep -qx "$p" <<<"$depends" || { echo "Depends lacks $p"; return 1; }
  done
  if grep -q '^libcurl' <<<"$depends"; then
    echo "Depends names libcurl, which nothing loads"
    return 1
  fi
}

deb_programs_answer_help() {
  "$scratch/deb/usr/bin/muxbrisk" --help | grep -q 'data.ini' &&
    "$scratch/deb/usr/bin/muxbrisk-cli" --help | grep -q 'Usage: muxbrisk-cli'
}

# The unpacked program starts, maps its window and writes its data.ini in
# the user's configuration folder: an installed copy (bin/ with
# ../lib/muxbrisk beside it) never keeps it beside itself, although the
# scratch root is writable. It finds the batch interpreter in
# /usr/lib/muxbrisk of its own root.
deb_program_starts() {
  local home=$scratch/home
  mkdir -p "$home"
  HOME=$home XDG_CONFIG_HOME=$home/.config "$scratch/deb/usr/bin/muxbrisk" >/dev/null 2>&1 &
  local pid=$!
  started+=("$pid")
  window_of "$pid" || return 1
  [ -s "$home/.config/muxbrisk/data.ini" ] || { echo "no data.ini in the configuration folder"; return 1; }
  [ ! -e "$scratch/deb/usr/bin/data.ini" ] || { echo "a data.ini beside the installed program"; return 1; }
  kill "$pid"
  wait "$pid" 2>/dev/null
  return 0
}

zip_unpacks() {
  /usr/bin/python3 -m zipfile -e "$zip" "$scratch/zip" &&
    [ -f "$scratch/zip/muxbrisk-$version-win64/muxbrisk.exe" ] &&
    [ -f "$scratch/zip/muxbrisk-$version-win64/muxbrisk-cli.exe" ] &&
    [ -f "$scratch/zip/muxbrisk-$version-win64/README.txt" ]
}

zip_program_starts() {
  local dir=$scratch/zip/muxbrisk-$version-win64
  "$root/tools/setup/wine-run.sh" "$wine_build" "$dir/muxbrisk-cli.exe" --help | grep -q 'Usage: muxbrisk-cli' ||
    { echo "muxbrisk-cli.exe --help failed"; return 1; }
  "$root/tools/setup/wine-run.sh" "$wine_build" "$dir/muxbrisk.exe" >/dev/null 2>&1 &
  local pid=$!
  started+=("$pid")
  window_of "$pid" || return 1
  local i
  for i in $(seq 1 20); do
    [ -s "$dir/data.ini" ] && break
    sleep 0.5
  done
  [ -s "$dir/data.ini" ] || { echo "no data.ini beside the exe"; return 1; }
  kill "$pid"
  wait "$pid" 2>/dev/null
  return 0
}

lintian_finds_no_error() { lintian --fail-on error "$deb" >/dev/null 2>&1; }

check "the Debian package unpacks" deb_unpacks
check "the Debian package holds the programs, menu entry, icons and man pages" deb_lists_its_files
check "lintian reports no error" lintian_finds_no_error
check "the packaged programs answer --help" deb_programs_answer_help
check "the packaged program starts and shows its window" deb_program_starts
check "the zip holds the programs and the README" zip_unpacks
check "the zip's programs start under Wine" zip_program_starts

echo "dist: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
