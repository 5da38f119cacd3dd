#!/usr/bin/env bash
# win-deps.sh SYSROOT
# Cross-builds static libpng, libjpeg-turbo and libsodium for the Windows
# build from Debian's source packages and installs them into SYSROOT (lib/,
# include/), where the Windows toolchain's find_package(PNG), find_package(JPEG)
# and find_library(sodium) look.
# zlib is Debian's libz-mingw-w64-dev. Does nothing when the libraries are
# already installed there. Sources and build trees are cached beside SYSROOT,
# in SYSROOT/../win-deps, so they stay inside the build tree.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: win-deps.sh SYSROOT" >&2
  exit 2
fi
mkdir -p "$1"
sysroot=$(cd "$1" && pwd)
work="$(dirname "$sysroot")/win-deps"
mingw=/usr/x86_64-w64-mingw32
src_list=/etc/apt/sources.list.d/muxbrisk-src.sources

png_installed() {
  [ -e "$sysroot/lib/libpng16.a" ] && [ -e "$sysroot/include/png.h" ]
}
# libjpeg-turbo without its SIMD routines (see build_libjpeg): a build made
# with them says so in jconfig.h and is made again.
jpeg_installed() {
  [ -e "$sysroot/lib/libjpeg.a" ] && [ -e "$sysroot/include/jpeglib.h" ] &&
    [ -e "$sysroot/include/jconfig.h" ] && ! grep -q '^#define WITH_SIMD' "$sysroot/include/jconfig.h"
}
images_installed() { png_installed && jpeg_installed; }
sodium_installed() {
  [ -e "$sysroot/lib/libsodium.a" ] && [ -e "$sysroot/include/sodium.h" ]
}
installed() { images_installed && sodium_installed; }

mkdir -p "$work"
exec 9>"$work/.lock"
flock 9

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "win-deps: root rights are needed for: $*" >&2
    exit 1
  fi
}

# Earlier versions of this script added a system-wide sources file; take it
# away again, with the package lists it brought.
forget_old_sources() {
  [ -e "$src_list" ] || return 0
  echo "win-deps: removing $src_list"
  as_root rm -f "$src_list"
  as_root apt-get update -q >/dev/null || true
}

forget_old_sources
installed && exit 0

missing=()
for p in dpkg-dev nasm cmake g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
  libz-mingw-w64-dev autoconf automake libtool; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "win-deps: missing packages ${missing[*]} (run tools/setup/install-deps.sh)" >&2
  exit 1
fi

# The mirror the machine already uses for bookworm main.
debian_uri() {
  local uri=""
  if [ -r /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk 'BEGIN { RS = "" }
      /(^|\n)Suites:([^\n]* )?bookworm( |\n|$)/ {
        if (match($0, /(^|\n)URIs:[ \t]*[^ \t\n]+/)) {
          s = substr($0, RSTART, RLENGTH); sub(/^\n?URIs:[ \t]*/, "", s); print s; exit
        }
      }' /etc/apt/sources.list.d/debian.sources)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

# Debian's source packages, fetched once into the cache through an apt
# configuration of our own inside the build tree: the machine's sources list
# and package lists are left as they are.
fetch_sources() {
  local src="$work/src"
  if compgen -G "$src/libpng1.6-*/CMakeLists.txt" >/dev/null &&
    compgen -G "$src/libjpeg-turbo-*/CMakeLists.txt" >/dev/null; then
    return
  fi
  local apt="$work/apt"
  rm -rf "$apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debian_uri) bookworm main" \
    >"$apt/sources.list"
  local options=(-q -o "Dir::Etc::SourceList=$apt/sources.list"
    -o "Dir::Etc::SourceParts=$apt/sources.list.d" -o "Dir::State::Lists=$apt/lists"
    -o "Dir::Cache=$apt/cache")
  logged "$work/apt.log" apt-get "${options[@]}" update
  rm -rf "$src"
  mkdir -p "$src"
  (cd "$src" && logged "$work/apt.log" apt-get "${options[@]}" source libpng1.6 libjpeg-turbo)
  rm -rf "$apt"
}

write_toolchain() {
  cat > "$work/toolchain-mingw.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR /usr/bin/x86_64-w64-mingw32-ar)
set(CMAKE_RANLIB /usr/bin/x86_64-w64-mingw32-ranlib)
set(CMAKE_FIND_ROOT_PATH $mingw $sysroot)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# Runs a command with its output appended to a log; on failure shows the log's end.
# The libraries are built for size, each function and datum in a section of
# its own, so that the program's link keeps only what it calls: the program
# decodes a few small pictures and checks one signature.
small_cflags="-Os -DNDEBUG -ffunction-sections -fdata-sections"

logged() {
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "win-deps: failed: $* (log: $log)" >&2
    exit 1
  fi
}

build_libpng() {
  local source build="$work/build/libpng"
  source=$(compgen -G "$work/src/libpng1.6-*/CMakeLists.txt" | head -n1)
  local log="$work/libpng.log"
  rm -rf "$build" "$log"
  logged "$log" cmake -S "$(dirname "$source")" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain-mingw.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$small_cflags" -DCMAKE_INSTALL_PREFIX="$sysroot" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="$mingw/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw/include"
  logged "$log" cmake --build "$build" -j"$(nproc)"
  logged "$log" cmake --install "$build"
}

build_libjpeg() {
  local source build="$work/build/libjpeg-turbo"
  source=$(compgen -G "$work/src/libjpeg-turbo-*/CMakeLists.txt" | head -n1)
  local log="$work/libjpeg.log"
  rm -rf "$build" "$log"
  # An explicit prefix: libjpeg-turbo's default for Windows is a c:/ path.
  # No SIMD: the program only decodes the small pictures of its windows, and
  # the SIMD dispatcher links every SIMD routine, the encoder's included
  # (about 180 KB of muxbrisk.exe).
  logged "$log" cmake -S "$(dirname "$source")" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain-mingw.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$small_cflags" -DCMAKE_INSTALL_PREFIX="$sysroot" -DCMAKE_ASM_NASM_COMPILER=nasm \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=0
  logged "$log" cmake --build "$build" -j"$(nproc)"
  logged "$log" cmake --install "$build"
}

# libsodium (the update's signature check). Its source package comes through
# an apt configuration of its own inside the cache (a deb-src entry, package
# lists and archives there), so the machine's apt sources stay as they are.
fetch_libsodium_source() {
  local src="$work/src-sodium"
  compgen -G "$src/libsodium-*/configure.ac" >/dev/null && return
  local apt="$work/apt-sodium"
  mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/etc/sources.list.d"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debian_uri) bookworm main" \
    > "$apt/etc/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/etc/sources.list" -o "Dir::Etc::SourceParts=$apt/etc/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::Archives=$apt/archives"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
  apt-get -q "${opts[@]}" update
  rm -rf "$src"
  mkdir -p "$src"
  (cd "$src" && apt-get -q "${opts[@]}" source libsodium)
}

build_libsodium() {
  local source build="$work/build/libsodium"
  source=$(dirname "$(compgen -G "$work/src-sodium/libsodium-*/configure.ac" | head -n1)")
  local log="$work/libsodium.log"
  rm -rf "$build" "$log"
  mkdir -p "$build"
  # The source package carries no generated configure script: make it, then
  # build out of tree, the static library only.
  [ -x "$source/configure" ] || logged "$log" sh -c "cd '$source' && autoreconf -fi"
  logged "$log" sh -c "cd '$build' && '$source/configure' --host=x86_64-w64-mingw32 --prefix='$sysroot' \
    --disable-shared --enable-static --disable-dependency-tracking \
    CC=x86_64-w64-mingw32-gcc-posix CFLAGS='$small_cflags'"
  logged "$log" make -C "$build" -j"$(nproc)"
  logged "$log" make -C "$build" install
}

if ! images_installed; then
  fetch_sources
  write_toolchain
fi
if ! png_installed; then
  echo "win-deps: building libpng into $sysroot (log: $work/libpng.log)"
  build_libpng
fi
if ! jpeg_installed; then
  echo "win-deps: building libjpeg-turbo into $sysroot (log: $work/libjpeg.log)"
  build_libjpeg
fi
if ! sodium_installed; then
  fetch_libsodium_source
  echo "win-deps: building libsodium into $sysroot (log: $work/libsodium.log)"
  build_libsodium
fi
installed || { echo "win-deps: the libraries did not install into $sysroot" >&2; exit 1; }
echo "win-deps: done"
