#!/usr/bin/env bash
# win-gtest.sh SYSROOT
# Cross-builds GoogleTest (with GoogleMock) for Windows from Debian's
# googletest sources and installs it into SYSROOT, once: an installed copy is
# kept until SYSROOT is removed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=/usr/src/googletest
mkdir -p "$1"
sysroot=$(cd "$1" && pwd)
marker="$sysroot/lib/cmake/GTest/GTestConfig.cmake"

[ -e "$marker" ] && exit 0
exec 9>"$sysroot/.gtest.lock"
flock 9
[ -e "$marker" ] && exit 0

echo "win-gtest: building GoogleTest for Windows into $sysroot"
work="$sysroot/.build-gtest"
rm -rf "$work"
cmake -S "$src" -B "$work" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/toolchain-mingw.cmake" \
  -DMUXBRISK_WIN_SYSROOT="$sysroot" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$sysroot" \
  -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
cmake --build "$work" -j "${MUXBRISK_JOBS:-2}"
cmake --install "$work" >/dev/null
rm -rf "$work"
