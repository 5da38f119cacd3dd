#!/usr/bin/env bash
# win-sysroot.sh SYSROOT
# Fills the sysroot of the Windows build: GoogleTest, and the image libraries
# when their build script is in the tree. Each step keeps what it built.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/win-gtest.sh" "$1"
if [ -f "$here/win-deps.sh" ]; then
  bash "$here/win-deps.sh" "$1"
fi
