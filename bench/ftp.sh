#!/usr/bin/env bash
# bench/ftp.sh [--runs N] [--mib M] [--limit-mib L]
# muxbrisk-cli get (release build, -O2) over FTP against curl and aria2c on
# the same Debian pyftpdlib server on loopback, side by side. Prints a
# Markdown table of medians (wall time, throughput, CPU time, peak RSS).
#   unthrottled: M MiB (100): muxbrisk 1 and 5 connections, curl -o,
#                aria2c -x5 -s5 -k1M --file-allocation=falloc
#   throttled:   the same file with every data connection limited to
#                L MiB/s (4) by pyftpdlib's throttled data handler
# Installs aria2 when it is missing (Debian package). Files go to BENCH_DIR
# (a new folder under /tmp) and are removed at the end.
set -euo pipefail
runs=3
mib=100
limit_mib=4
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --limit-mib) limit_mib=$2; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "ftp.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-$(mktemp -d /tmp/muxbrisk-ftp-bench.XXXXXX)}
mkdir -p "$work"
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT

# ---- tools ----
need=()
command -v aria2c >/dev/null || need+=(aria2)
command -v curl >/dev/null || need+=(curl)
[ -x /usr/bin/time ] || need+=(time)
/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null || need+=(python3-pyftpdlib)
if [ ${#need[@]} -gt 0 ]; then
  echo "bench: installing ${need[*]}" >&2
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}" >&2
fi

echo "bench: release build of muxbrisk-cli" >&2
[ -f /tmp/ccache.env ] && . /tmp/ccache.env
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$root/build/release" --target muxbrisk-cli -j "${MUXBRISK_JOBS:-2}" >/dev/null
cli=$root/build/release/app/muxbrisk-cli

# ---- the server ----
served=$work/served
mkdir -p "$served"
echo "bench: making the file (${mib} MiB)" >&2
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$served/big.bin"

# start_server LIMIT_BYTES_PER_SECOND (0: none): anonymous, read-only, on a
# free port of 127.0.0.1; sets $port.
start_server() {
  /usr/bin/python3 -c '
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1])
class Handler(FTPHandler):
    pass
Handler.authorizer = authorizer
limit = int(sys.argv[2])
if limit > 0:
    class Throttled(ThrottledDTPHandler):
        write_limit = limit
    Handler.dtp_handler = Throttled
server = FTPServer(("127.0.0.1", 0), Handler)
server.max_cons = 64
print(server.address[1], flush=True)
server.serve_forever(timeout=0.5)
' "$served" "$1" >"$work/port" 2>/dev/null &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  port=$(head -n 1 "$work/port")
  [ -n "$port" ] || { echo "bench: pyftpdlib did not start" >&2; exit 1; }
}

# ---- measuring ----
out=$work/out
results=$work/results.tsv
: >"$results"
source_file=$served/big.bin

# run CASE TOOL COMMAND...: runs COMMAND `runs` times into an empty $out,
# checks the file, records the medians.
run() {
  local scenario=$1 tool=$2
  shift 2
  local i ok=yes walls=() cpus=() rss=()
  for i in $(seq "$runs"); do
    rm -rf "$out"; mkdir -p "$out"
    sync
    if ! /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >"$work/log" 2>&1; then
      ok="failed"; tail -n 5 "$work/log" >&2
    fi
    read -r wall user sys maxkb <"$work/time"
    if ! cmp -s "$source_file" "$out/big.bin"; then ok=WRONG; fi
    walls+=("$wall"); cpus+=("$(echo "$user $sys" | awk '{print $1 + $2}')"); rss+=("$maxkb")
    echo "bench: $scenario $tool run $i: ${wall}s" >&2
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$scenario" "$tool" "$(median "${walls[@]}")" "$(median "${cpus[@]}")" \
    "$(median "${rss[@]}")" "$(stat -c %s "$source_file")" "$ok" >>"$results"
}

for limit in 0 "$((limit_mib * 1024 * 1024))"; do
  if [ "$limit" = 0 ]; then scenario="${mib} MiB"; else scenario="${mib} MiB, ${limit_mib} MiB/s per session"; fi
  start_server "$limit"
  url=ftp://127.0.0.1:$port/big.bin
  run "$scenario" "muxbrisk-cli -n 1" "$cli" get -n 1 -o "$out" --retries 3 --retry-wait 500 "$url"
  run "$scenario" "muxbrisk-cli -n 5" "$cli" get -n 5 -o "$out" --retries 3 --retry-wait 500 "$url"
  run "$scenario" "curl -o" curl -s -o "$out/big.bin" "$url"
  run "$scenario" "aria2c -x5 -s5" aria2c -x5 -s5 -k1M --file-allocation=falloc -q --allow-overwrite=true \
    -d "$out" -o big.bin "$url"
  stop_server
done

# ---- the table ----
echo
echo "Medians of $runs runs; $(nproc) cores; $(uname -sr); pyftpdlib $(/usr/bin/python3 -c 'import pyftpdlib; print(pyftpdlib.__ver__)')."
echo
echo "| Case | Tool | Wall s | MiB/s | CPU s | Peak RSS MiB | File |"
echo "|---|---|---:|---:|---:|---:|---|"
awk -F'\t' '{ printf "| %s | %s | %.2f | %.1f | %.2f | %.1f | %s |\n", $1, $2, $3, ($6 / 1048576) / ($3 > 0 ? $3 : 0.001), $4, $5 / 1024, ($7 == "yes" ? "identical" : $7) }' "$results"
