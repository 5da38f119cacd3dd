#!/usr/bin/env bash
# bench/config_writes.sh [DIRECTORY]
# What a job change costs on a slow disk: the writes of one change to
# data.ini made each on its own (every write an atomic replace with its
# fsyncs) against one batch (one replace). Builds muxbrisk_config_bench in
# release form under build/bench, then runs it
# - on a slow disk: a small ext4 file system on a loop device, mounted with
#   "sync" (needs root and a free loop device; removed again at the end);
# - otherwise in DIRECTORY (default: the temporary directory), saying so;
# and, when strace is there, counts the fsync and rename calls of one job
# change each way (one that changes all its 21 keys), which is what a slow
# or network disk pays for.
set -euo pipefail
. "$(dirname "$0")/common.sh"
build="$root/build/bench"
changes=${CHANGES:-20}

bench_release_build "$build" muxbrisk_config_bench
bench="$build/bench/muxbrisk_config_bench"

work=$(mktemp -d)
bench_on_exit 'rm -rf "$work"'
mnt="$work/mnt"
dev=
bench_on_exit 'if [ -n "$dev" ]; then losetup -d "$dev"; fi'
bench_on_exit 'if mountpoint -q "$mnt" 2>/dev/null; then umount "$mnt"; fi'

target=${1:-}
if [ -z "$target" ]; then
  mkdir "$mnt"
  if [ "$(id -u)" = 0 ] && truncate -s 32M "$work/disk.img" && mkfs.ext4 -q -F "$work/disk.img" &&
     dev=$(losetup -f --show "$work/disk.img" 2>/dev/null) && mount -o sync "$dev" "$mnt" 2>/dev/null; then
    target="$mnt"
    echo "slow disk: ext4 on $dev, mounted with sync"
  else
    [ -n "$dev" ] && losetup -d "$dev" && dev=
    target="${TMPDIR:-/tmp}"
    echo "no loop device could be mounted here (needs root): timing in $target, an ordinary disk"
  fi
fi

"$bench" "$target" "$changes"

# Calls of one job change that changes all its keys: the second of two
# changes, counted as the difference between runs of two changes and of one.
count() {  # count WAY CHANGES SYSCALL
  strace -f -c -e trace=fsync,fdatasync,rename,renameat,renameat2 -o "$work/strace" \
    "$bench" "$target" "$2" "$1" >/dev/null
  awk -v name="$3" '$NF == name { n = $4 } END { print n + 0 }' "$work/strace"
}
if command -v strace >/dev/null; then
  for way in each batch; do
    line=
    for call in fsync rename; do
      line+="$(( $(count "$way" 2 "$call") - $(count "$way" 1 "$call") )) $call, "
    done
    echo "one job change, $way: ${line%, }"
  done
fi
