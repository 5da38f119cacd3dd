#!/usr/bin/env bash
# bench/download.sh [--runs N] [--big-mib M] [--small-mib M] [--baseline CLI]
# muxbrisk-cli get (release build, -O2) against curl, aria2c and axel on an
# nginx on loopback, in one run, side by side. Prints a Markdown table of
# medians (wall time, CPU time, peak RSS, throughput) and the targets.
#   big:     M MiB (1024) unlimited: muxbrisk 1 and 5 connections, curl -o,
#            aria2c -x5 -s5 -k1M --file-allocation=falloc, axel -n 5
#   limited: small M MiB (100) with nginx limit_rate 10m per connection
#   uneven:  the same file where requests that start in its middle fifth
#            are served at 2 MiB/s (bench/range_regex.py)
# --baseline CLI adds rows for another muxbrisk-cli build (e.g. before an
# engine change) after each of this build's.
# Installs aria2 and axel when they are missing (Debian packages). Files go
# to BENCH_DIR (a new folder under /tmp) and are removed at the end.
set -euo pipefail
runs=5
big_mib=1024
small_mib=100
baseline=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --big-mib) big_mib=$2; shift 2 ;;
    --small-mib) small_mib=$2; shift 2 ;;
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "download.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

. "$(dirname "$0")/common.sh"
bench_work muxbrisk-bench
bench_need aria2c aria2 axel axel curl curl /usr/bin/time time
bench_release_cli

# ---- the server ----
www=$work/nginx/www
mkdir -p "$www"
echo "bench: making the files (${big_mib} MiB and ${small_mib} MiB)" >&2
head -c "$((big_mib * 1024 * 1024))" /dev/urandom >"$www/big.bin"
head -c "$((small_mib * 1024 * 1024))" /dev/urandom >"$www/small.bin"
small_bytes=$((small_mib * 1024 * 1024))
# The slow segment: the third fifth of the file. Every request that starts
# inside it is served at 2 MiB/s; one that starts elsewhere (and may read on
# into it) at full speed, as if that part of the file sat on a slow disk
# behind a per-request route.
slow_from=$((small_bytes * 2 / 5))
slow_to=$((small_bytes * 3 / 5 - 1))
slow_starts=$(/usr/bin/python3 "$root/bench/range_regex.py" "$slow_from" "$slow_to")
cat >"$work/nginx/http-bench.conf" <<CONF
map \$http_range \$uneven_rate {
  default 0;
  "~^bytes=(${slow_starts})-" 2m;
}
CONF
cat >"$work/nginx/server-bench.conf" <<CONF
location /limited/ {
  alias $www/;
  limit_rate 10m;
}
location /uneven/ {
  alias $www/;
  limit_rate \$uneven_rate;
}
CONF
bench_nginx_start "$work/nginx"
base=http://127.0.0.1:$port

# ---- measuring ----
out=$work/out
results=$work/results.tsv
: >"$results"

# The commands, run directly under /usr/bin/time (no shell in between).
mux=("$cli" get -d "$out" --retries 3 --retry-wait 500 -n)
# This build's row, then the baseline's with the same arguments.
mux_run() {
  local case=$1 n=$2 source=$3 name=$4 url=$5
  bench_run "$case" "muxbrisk-cli -n $n" "$source" "$name" "${mux[@]}" "$n" "$url"
  [ -z "$baseline" ] || bench_run "$case" "baseline muxbrisk-cli -n $n" "$source" "$name" "$baseline" "${mux[@]:1}" "$n" "$url"
}
aria=(aria2c -x5 -s5 -k1M --file-allocation=falloc -q --allow-overwrite=true -d "$out" -o)
axl=(axel -n 5 -q -o)

big=$www/big.bin small=$www/small.bin
B="${big_mib} MiB" L="${small_mib} MiB, 10m/conn" U="${small_mib} MiB, uneven"
mux_run "$B" 1 "$big" big.bin "$base/big.bin"
mux_run "$B" 5 "$big" big.bin "$base/big.bin"
bench_run "$B" "curl -o" "$big" big.bin curl -s -o "$out/big.bin" "$base/big.bin"
bench_run "$B" "aria2c -x5 -s5" "$big" big.bin "${aria[@]}" big.bin "$base/big.bin"
bench_run "$B" "axel -n 5" "$big" big.bin "${axl[@]}" "$out/big.bin" "$base/big.bin"
mux_run "$L" 1 "$small" small.bin "$base/limited/small.bin"
mux_run "$L" 5 "$small" small.bin "$base/limited/small.bin"
bench_run "$L" "aria2c -x5 -s5" "$small" small.bin "${aria[@]}" small.bin "$base/limited/small.bin"
bench_run "$L" "axel -n 5" "$small" small.bin "${axl[@]}" "$out/small.bin" "$base/limited/small.bin"
mux_run "$U" 5 "$small" small.bin "$base/uneven/small.bin"
bench_run "$U" "aria2c -x5 -s5" "$small" small.bin "${aria[@]}" small.bin "$base/uneven/small.bin"
bench_run "$U" "axel -n 5" "$small" small.bin "${axl[@]}" "$out/small.bin" "$base/uneven/small.bin"

# ---- the table ----
echo
echo "Medians of $runs runs; $(nproc) cores; $(uname -sr)."
bench_load_line
echo
bench_table

bench_targets_head
r=$(awk -v a="$(bench_value "$B" "axel -n 5" 3)" -v m="$(bench_value "$B" "muxbrisk-cli -n 5" 3)" 'BEGIN { printf "%.2f", a / m }')
bench_target "throughput at 5 connections >= 1.2 x axel" "${r} x" "$r" ">=" 1.2
r=$(awk -v a="$(bench_value "$B" "aria2c -x5 -s5" 3)" -v m="$(bench_value "$B" "muxbrisk-cli -n 5" 3)" 'BEGIN { printf "%.2f", a / m }')
bench_target "throughput at 5 connections >= 1.3 x aria2c" "${r} x" "$r" ">=" 1.3
m=$(bench_value "$B" "muxbrisk-cli -n 5" 4) a=$(bench_value "$B" "aria2c -x5 -s5" 4)
bench_target "CPU time <= aria2c's" "${m} s vs ${a} s" "$m" "<=" "$a"
m=$(awk -v k="$(bench_value "$B" "muxbrisk-cli -n 5" 5)" 'BEGIN { printf "%.1f", k / 1024 }')
bench_target "peak RSS <= 64 MiB on the big file" "${m} MiB" "$m" "<=" 64
r=$(awk -v one="$(bench_value "$L" "muxbrisk-cli -n 1" 3)" -v five="$(bench_value "$L" "muxbrisk-cli -n 5" 3)" 'BEGIN { printf "%.2f", one / five }')
bench_target "5 connections >= 4.8 x one under the per-connection limit" "${r} x" "$r" ">=" 4.8
r=$(awk -v a="$(bench_value "$U" "axel -n 5" 3)" -v m="$(bench_value "$U" "muxbrisk-cli -n 5" 3)" 'BEGIN { printf "%.2f", m / a }')
bench_target "uneven server: wall time within 1.1 x axel's" "${r} x" "$r" "<=" 1.1
