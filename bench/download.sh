#!/usr/bin/env bash
# bench/download.sh [--runs N] [--big-mib M] [--small-mib M]
# muxbrisk-cli get (release build, -O2) against curl, aria2c and axel on an
# nginx on loopback, in one run, side by side. Prints a Markdown table of
# medians (wall time, CPU time, peak RSS, throughput) and the targets.
#   big:     M MiB (1024) unlimited: muxbrisk 1 and 5 connections, curl -o,
#            aria2c -x5 -s5 -k1M --file-allocation=falloc, axel -n 5
#   limited: small M MiB (100) with nginx limit_rate 10m per connection
#   uneven:  the same file where requests that start in its middle fifth
#            are served at 2 MiB/s (bench/range_regex.py)
# Installs aria2 and axel when they are missing (Debian packages). Files go
# to BENCH_DIR (a new folder under /tmp) and are removed at the end.
set -euo pipefail
runs=5
big_mib=1024
small_mib=100
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --big-mib) big_mib=$2; shift 2 ;;
    --small-mib) small_mib=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "download.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
peer=$root/tests/support/nginx_peer.sh
work=${BENCH_DIR:-$(mktemp -d /tmp/muxbrisk-bench.XXXXXX)}
mkdir -p "$work"
cleanup() {
  bash "$peer" stop "$work/nginx" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# ---- tools ----
need=()
command -v aria2c >/dev/null || need+=(aria2)
command -v axel >/dev/null || need+=(axel)
command -v curl >/dev/null || need+=(curl)
[ -x /usr/bin/time ] || need+=(time)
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
bash "$peer" start "$work/nginx" >&2
port=$(cat "$work/nginx/port")
base=http://127.0.0.1:$port

# ---- measuring ----
out=$work/out
results=$work/results.tsv
: >"$results"

# run SCENARIO TOOL SOURCE_FILE NAME COMMAND...: runs COMMAND `runs` times,
# each into an empty $out, checks the file, records the medians.
run() {
  local scenario=$1 tool=$2 source=$3 name=$4
  shift 4
  local i t ok=yes walls=() cpus=() rss=()
  for i in $(seq "$runs"); do
    rm -rf "$out"; mkdir -p "$out"
    sync
    if ! /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >"$work/log" 2>&1; then
      ok="failed (see below)"; tail -n 5 "$work/log" >&2
    fi
    wall=0 user=0 sys=0 maxkb=0
    read -r wall user sys maxkb < <(grep -E '^[0-9.]+ [0-9.]+ [0-9.]+ [0-9]+$' "$work/time" | tail -n 1) || true
    if ! cmp -s "$source" "$out/$name"; then ok=WRONG; fi
    walls+=("$wall"); cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')"); rss+=("$maxkb")
    echo "bench: $scenario $tool run $i: ${wall}s" >&2
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$scenario" "$tool" "$(median "${walls[@]}")" "$(median "${cpus[@]}")" \
    "$(median "${rss[@]}")" "$(stat -c %s "$source")" "$ok" >>"$results"
}

# The commands, run directly under /usr/bin/time (no shell in between).
mux=("$cli" get -o "$out" --retries 3 --retry-wait 500 -n)
aria=(aria2c -x5 -s5 -k1M --file-allocation=falloc -q --allow-overwrite=true -d "$out" -o)
axl=(axel -n 5 -q -o)

big=$www/big.bin small=$www/small.bin
B="${big_mib} MiB" L="${small_mib} MiB, 10m/conn" U="${small_mib} MiB, uneven"
run "$B" "muxbrisk-cli -n 1" "$big" big.bin "${mux[@]}" 1 "$base/big.bin"
run "$B" "muxbrisk-cli -n 5" "$big" big.bin "${mux[@]}" 5 "$base/big.bin"
run "$B" "curl -o" "$big" big.bin curl -s -o "$out/big.bin" "$base/big.bin"
run "$B" "aria2c -x5 -s5" "$big" big.bin "${aria[@]}" big.bin "$base/big.bin"
run "$B" "axel -n 5" "$big" big.bin "${axl[@]}" "$out/big.bin" "$base/big.bin"
run "$L" "muxbrisk-cli -n 1" "$small" small.bin "${mux[@]}" 1 "$base/limited/small.bin"
run "$L" "muxbrisk-cli -n 5" "$small" small.bin "${mux[@]}" 5 "$base/limited/small.bin"
run "$L" "aria2c -x5 -s5" "$small" small.bin "${aria[@]}" small.bin "$base/limited/small.bin"
run "$L" "axel -n 5" "$small" small.bin "${axl[@]}" "$out/small.bin" "$base/limited/small.bin"
run "$U" "muxbrisk-cli -n 5" "$small" small.bin "${mux[@]}" 5 "$base/uneven/small.bin"
run "$U" "aria2c -x5 -s5" "$small" small.bin "${aria[@]}" small.bin "$base/uneven/small.bin"
run "$U" "axel -n 5" "$small" small.bin "${axl[@]}" "$out/small.bin" "$base/uneven/small.bin"

# ---- the table ----
echo
echo "Medians of $runs runs; $(nproc) cores; $(uname -sr)."
echo
echo "| Case | Tool | Wall s | MiB/s | CPU s | Peak RSS MiB | File |"
echo "|---|---|---:|---:|---:|---:|---|"
awk -F'\t' '{ printf "| %s | %s | %.2f | %.1f | %.2f | %.1f | %s |\n", $1, $2, $3, ($6 / 1048576) / ($3 > 0 ? $3 : 0.001), $4, $5 / 1024, ($7 == "yes" ? "identical" : $7) }' "$results"

value() { awk -F'\t' -v c="$1" -v t="$2" -v f="$3" '$1 == c && $2 == t { print $f }' "$results"; }
echo
echo "| Target | Measured | Met |"
echo "|---|---|---|"
target() { printf '| %s | %s | %s |\n' "$1" "$2" "$(awk -v v="$3" -v op="$4" -v lim="$5" 'BEGIN { print ((op == ">=" ? v >= lim : v <= lim) ? "yes" : "no") }')"; }
r=$(awk -v a="$(value "$B" "axel -n 5" 3)" -v m="$(value "$B" "muxbrisk-cli -n 5" 3)" 'BEGIN { printf "%.2f", a / m }')
target "throughput at 5 connections >= 1.2 x axel" "${r} x" "$r" ">=" 1.2
r=$(awk -v a="$(value "$B" "aria2c -x5 -s5" 3)" -v m="$(value "$B" "muxbrisk-cli -n 5" 3)" 'BEGIN { printf "%.2f", a / m }')
target "throughput at 5 connections >= 1.3 x aria2c" "${r} x" "$r" ">=" 1.3
m=$(value "$B" "muxbrisk-cli -n 5" 4) a=$(value "$B" "aria2c -x5 -s5" 4)
target "CPU time <= aria2c's" "${m} s vs ${a} s" "$m" "<=" "$a"
m=$(awk -v k="$(value "$B" "muxbrisk-cli -n 5" 5)" 'BEGIN { printf "%.1f", k / 1024 }')
target "peak RSS <= 64 MiB on the big file" "${m} MiB" "$m" "<=" 64
r=$(awk -v one="$(value "$L" "muxbrisk-cli -n 1" 3)" -v five="$(value "$L" "muxbrisk-cli -n 5" 3)" 'BEGIN { printf "%.2f", one / five }')
target "5 connections >= 4.8 x one under the per-connection limit" "${r} x" "$r" ">=" 4.8
r=$(awk -v a="$(value "$U" "axel -n 5" 3)" -v m="$(value "$U" "muxbrisk-cli -n 5" 3)" 'BEGIN { printf "%.2f", m / a }')
target "uneven server: wall time within 1.1 x axel's" "${r} x" "$r" "<=" 1.1
