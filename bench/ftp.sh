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

. "$(dirname "$0")/common.sh"
bench_work muxbrisk-ftp-bench
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=
}
bench_on_exit stop_server
bench_need aria2c aria2 curl curl /usr/bin/time time py:pyftpdlib python3-pyftpdlib
bench_release_cli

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

for limit in 0 "$((limit_mib * 1024 * 1024))"; do
  if [ "$limit" = 0 ]; then scenario="${mib} MiB"; else scenario="${mib} MiB, ${limit_mib} MiB/s per session"; fi
  start_server "$limit"
  url=ftp://127.0.0.1:$port/big.bin
  mux=("$cli" get -d "$out" --retries 3 --retry-wait 500 -n)
  bench_run "$scenario" "muxbrisk-cli -n 1" "$source_file" big.bin "${mux[@]}" 1 "$url"
  bench_run "$scenario" "muxbrisk-cli -n 5" "$source_file" big.bin "${mux[@]}" 5 "$url"
  bench_run "$scenario" "curl -o" "$source_file" big.bin curl -s -o "$out/big.bin" "$url"
  bench_run "$scenario" "aria2c -x5 -s5" "$source_file" big.bin \
    aria2c -x5 -s5 -k1M --file-allocation=falloc -q --allow-overwrite=true -d "$out" -o big.bin "$url"
  stop_server
done

# ---- the table ----
echo
echo "Medians of $runs runs; $(nproc) cores; $(uname -sr); pyftpdlib $(/usr/bin/python3 -c 'import pyftpdlib; print(pyftpdlib.__ver__)')."
echo
bench_table
