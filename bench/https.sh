#!/usr/bin/env bash
# bench/https.sh [--runs N] [--mib M]
# muxbrisk-cli get over https (release build, -O2) against curl and aria2c,
# on the suites' nginx peer serving TLS with a certificate of a CA made at
# run time (tests/support/nginx_peer.sh), over loopback, in one run, side by
# side (rounds of one run of each tool). Prints a Markdown table of medians (wall time, CPU time, peak RSS,
# throughput), the TCP connections and the full and resumed TLS handshakes
# of one muxbrisk-cli -n 5 run (as nginx logged them), and the targets:
#   muxbrisk-cli -n 5 ahead of aria2c -x5 -s5 -k1M
#   muxbrisk-cli -n 1 at least 0.95 x curl's throughput (one connection each)
# The file is M MiB (1024) of random bytes. Installs aria2 when it is
# missing (Debian package). Files go to BENCH_DIR (a new folder under /tmp)
# and are removed at the end.
set -euo pipefail
runs=3
mib=1024
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "https.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

. "$(dirname "$0")/common.sh"
bench_work muxbrisk-bench-https
bench_need aria2c aria2 curl curl openssl openssl /usr/bin/time time
bench_release_cli

# ---- the server ----
www=$work/nginx/www
mkdir -p "$www"
echo "bench: making the file (${mib} MiB)" >&2
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$www/big.bin"
bash "$root/tests/support/nginx_peer.sh" certificates "$work/nginx"
bench_nginx_start "$work/nginx"
tls_port=$(awk '$1 == "good" { print $2 }' "$work/nginx/tls-ports")
ca=$work/nginx/tls/ca.pem
base=https://127.0.0.1:$tls_port
echo "bench: nginx $(nginx -v 2>&1 | sed 's/.*\///'), $(openssl version | cut -d' ' -f1-2)," \
  "cipher $(echo | openssl s_client -connect "127.0.0.1:$tls_port" -CAfile "$ca" 2>/dev/null |
    awk '/Cipher is/ { print $NF; exit }')" >&2

# ---- measuring ----
out=$work/out
results=$work/results.tsv
: >"$results"

mux=("$cli" get -d "$out" --ca-certificate "$ca" --retries 3 --retry-wait 500 -n)
aria=(aria2c -x5 -s5 -k1M --file-allocation=falloc -q --allow-overwrite=true --ca-certificate="$ca" -d "$out" -o)

big=$www/big.bin
B="${mib} MiB https"
# Rounds of one run of each tool, so that a change in the machine's load
# falls on all of them alike.
raw=$work/raw.tsv
: >"$raw"
for round in $(seq "$runs"); do
  echo "bench: round $round of $runs" >&2
  runs=1 results=$raw bench_run "$B" "muxbrisk-cli -n 1" "$big" big.bin "${mux[@]}" 1 "$base/big.bin"
  runs=1 results=$raw bench_run "$B" "muxbrisk-cli -n 5" "$big" big.bin "${mux[@]}" 5 "$base/big.bin"
  runs=1 results=$raw bench_run "$B" "curl -o" "$big" big.bin curl -s --cacert "$ca" -o "$out/big.bin" "$base/big.bin"
  runs=1 results=$raw bench_run "$B" "aria2c -x5 -s5" "$big" big.bin "${aria[@]}" big.bin "$base/big.bin"
done
bench_medians "$raw"

# ---- connections and TLS handshakes of one more muxbrisk-cli -n 5 run ----
# nginx logs each request to a TLS server with its connection's number and
# whether that connection resumed a TLS session (tls-access.log).
tls_log=$work/nginx/tls-access.log
from=$(($(wc -l <"$tls_log") + 1))
rm -rf "$out" && mkdir -p "$out"
"${mux[@]}" 5 "$base/big.bin" >/dev/null 2>&1
handshakes=$(tail -n +"$from" "$tls_log" | awk -v p="$tls_port" '$1 == p && $4 == "/big.bin" { seen[$2] = $3 }
  END { for (c in seen) { n++; if (seen[c] == "r") r++ }
        printf "%d TCP connections, TLS handshakes: %d full, %d resumed", n, n - r, r }')

# ---- the table ----
echo
echo "Medians of $runs runs; $(nproc) cores; $(uname -sr)."
bench_load_line
echo
bench_table
echo
echo "muxbrisk-cli -n 5 (one run): $handshakes."

bench_targets_head
r=$(awk -v a="$(bench_value "$B" "aria2c -x5 -s5" 3)" -v m="$(bench_value "$B" "muxbrisk-cli -n 5" 3)" 'BEGIN { printf "%.2f", a / m }')
bench_target "throughput at 5 connections ahead of aria2c" "${r} x" "$r" ">=" 1.0
r=$(awk -v c="$(bench_value "$B" "curl -o" 3)" -v m="$(bench_value "$B" "muxbrisk-cli -n 1" 3)" 'BEGIN { printf "%.2f", c / m }')
bench_target "one connection >= 0.95 x curl" "${r} x" "$r" ">=" 0.95
