#!/usr/bin/env bash
# bench/resume.sh [--runs N] [--mib M] [--rate R] [--baseline CLI]
# Continuing an interrupted download: muxbrisk-cli get (release build, -O2)
# against aria2c, both over 5 connections from an nginx on loopback. Each
# tool downloads an M MiB file (256) from a server that sends R (20m) per
# connection, is interrupted with SIGINT at about half, and is continued
# (muxbrisk-cli get -c, aria2c -c) twice over: once from a server paced as
# before (a network slower than the disk: the usual case) and once from a
# server without the limit (nginx reloaded in between: the same address).
# nginx's access log counts the bytes it sent ($bytes_sent, headers
# included) over both parts. For reference each tool also downloads the file
# once uninterrupted, paced. --baseline CLI adds rows for another
# muxbrisk-cli build (e.g. before an engine change). Prints a Markdown table
# of medians: bytes sent in all versus the file's size, the excess (what the
# server sent beyond the file the tool wrote), the requests made, the wall
# time of the second part; and the target: an excess of at most 1 MiB over
# both parts.
#
# Where an excess comes from: a request whose answer runs past the bytes
# its connection still wants (an open-ended Range, or a closed one whose
# tail another connection took) is cut by closing the connection, and the
# server has by then sent what the connection's socket buffers and the
# network hold, and counts it as sent: a few hundred kB per request paced,
# megabytes on unpaced loopback, whose socket buffers grow large. The same
# holds for the connections the interruption closes. The bytes a tool's
# first part had written are never asked for again.
# Installs aria2 when missing. Files go to BENCH_DIR (a new folder under /tmp)
# and are removed at the end.
set -euo pipefail
runs=3
mib=256
rate=20m
baseline=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    -h|--help) sed -n '2,28p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "resume.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

. "$(dirname "$0")/common.sh"
bench_work muxbrisk-bench-resume
bench_need aria2c aria2 /usr/bin/time time
bench_release_cli

# ---- the server ----
nginx_dir=$work/nginx
www=$nginx_dir/www
mkdir -p "$www"
echo "bench: making the file (${mib} MiB)" >&2
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$www/big.bin"
size=$(stat -c %s "$www/big.bin")
log=$nginx_dir/resume.log
cat >"$nginx_dir/http-bench.conf" <<CONF
log_format resume '\$bytes_sent "\$http_range" \$status';
CONF
# The first part is paced, the second is not: the location's rate follows
# this file, and nginx reloads it between the parts.
pace() {
  cat >"$nginx_dir/server-bench.conf" <<CONF
location /resume/ {
  alias $www/;
  access_log $log resume;
  limit_rate $1;
}
CONF
}
pace "$rate"
bench_nginx_start "$nginx_dir"
url=http://127.0.0.1:$port/resume/big.bin
reload() {
  pace "$1"
  kill -HUP "$(cat "$nginx_dir/nginx.pid")"
  sleep 0.5  # the old worker finishes, the new one takes the port's requests
}

# The bytes nginx logged as sent, and how many requests, since line $1.
sent_since() { tail -n +"$1" "$log" | awk '{ s += $1; n++ } END { printf "%d %d\n", s, n }'; }
lines() { [ -f "$log" ] && wc -l <"$log" || echo 0; }

# rate "20m" in bytes per second, to time the interruption at half.
rate_bytes=$(awk -v r="$rate" 'BEGIN { n = r + 0; u = substr(r, length(r)); if (u == "m") n *= 1048576; else if (u == "k") n *= 1024; print n }')
half_seconds=$(awk -v s="$size" -v r="$rate_bytes" 'BEGIN { printf "%.2f", s / 2 / (5 * r) }')

out=$work/out
results=$work/results.tsv
: >"$results"

# one TOOL PACE FIRST-COMMAND... -- SECOND-COMMAND...: one run of both parts,
# the second at PACE (nginx's limit_rate; 0: none).
one() {
  local tool=$1 second_pace=$2
  shift 2
  local first=() second=()
  while [ "$1" != "--" ]; do first+=("$1"); shift; done
  shift
  second=("$@")
  rm -rf "$out"; mkdir -p "$out"
  reload "$rate"
  local from
  from=$(($(lines) + 1))
  "${first[@]}" >"$work/first.log" 2>&1 &
  local pid=$!
  sleep "$half_seconds"
  kill -INT "$pid"
  wait "$pid" || true
  sleep 0.3  # nginx logs the closed requests
  local first_sent
  first_sent=$(sent_since "$from")
  reload "$second_pace"
  from=$(($(lines) + 1))
  local start end ok=identical
  start=$(date +%s.%N)
  "${second[@]}" >"$work/second.log" 2>&1 || ok="failed: $(tail -n 1 "$work/second.log")"
  end=$(date +%s.%N)
  sleep 0.3
  cmp -s "$www/big.bin" "$out/big.bin" || [ "$ok" != identical ] || ok=WRONG
  local second_sent
  second_sent=$(sent_since "$from")
  read -r s1 n1 <<<"$first_sent"
  read -r s2 n2 <<<"$second_sent"
  local wall
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
  echo "bench: $tool: first part ${s1} bytes in ${n1} requests, second ${s2} bytes in ${n2} requests, ${wall}s; $ok" >&2
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$tool" "$second_pace" "$s1" "$s2" "$((n1 + n2))" "$wall" "$ok" >>"$results"
}

# whole TOOL COMMAND...: the same download uninterrupted and paced: what the
# tool sends in excess of the file without any resume (the reference).
whole() {
  local tool=$1
  shift
  rm -rf "$out"; mkdir -p "$out"
  reload "$rate"
  local from
  from=$(($(lines) + 1))
  "$@" >"$work/whole.log" 2>&1 || true
  sleep 0.3
  local s n
  read -r s n <<<"$(sent_since "$from")"
  cmp -s "$www/big.bin" "$out/big.bin" || echo "bench: $tool uninterrupted: WRONG file" >&2
  echo "bench: $tool uninterrupted: ${s} bytes in ${n} requests" >&2
  printf '%s\t%s\t%s\n' "$tool" "$((s - size))" "$n" >>"$work/whole.tsv"
}

mux_args=(get -n 5 -d "$out" --retries 3 --retry-wait 500)
aria=(aria2c -x5 -s5 -k1M --file-allocation=falloc -q -d "$out" -o big.bin)
tools=("muxbrisk-cli get -n 5")
[ -z "$baseline" ] || tools+=("baseline muxbrisk-cli get -n 5")
tools+=("aria2c -x5 -s5")
# command_of TOOL: sets $command to the tool's command line, without -c and
# the address.
command_of() {
  case $1 in
    "muxbrisk-cli get -n 5") command=("$cli" "${mux_args[@]}") ;;
    "baseline muxbrisk-cli get -n 5") command=("$baseline" "${mux_args[@]}") ;;
    *) command=("${aria[@]}") ;;
  esac
}
for i in $(seq "$runs"); do
  for pace in "$rate" 0; do
    for tool in "${tools[@]}"; do
      command_of "$tool"
      one "$tool" "$pace" "${command[@]}" "$url" -- "${command[@]}" -c "$url"
    done
  done
  for tool in "${tools[@]}"; do
    command_of "$tool"
    whole "$tool" "${command[@]}" "$url"
  done
done

# ---- the table ----
echo
echo "Medians of $runs runs; file ${mib} MiB ($size bytes); first part at $rate per connection,"
echo "interrupted after ${half_seconds}s; the second part paced alike or unpaced; $(nproc) cores; $(uname -sr)."
bench_load_line
echo
echo "| Tool | Second part | Sent, first part | Sent, second part | Sent in all / size | Excess bytes | Requests | Excess per request | Second part s | Uninterrupted: excess bytes (requests) | File |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---|"
for tool in "${tools[@]}"; do
  we=$(bench_median $(awk -F'\t' -v t="$tool" '$1 == t { print $2 }' "$work/whole.tsv"))
  wn=$(bench_median $(awk -F'\t' -v t="$tool" '$1 == t { print $3 }' "$work/whole.tsv"))
  for pace in "$rate" 0; do
    awk -F'\t' -v t="$tool" -v p="$pace" '$1 == t && $2 == p { print }' "$results" >"$work/tool.tsv"
    col() { bench_median $(cut -f"$1" "$work/tool.tsv"); }
    s1=$(col 3) s2=$(col 4) n=$(col 5) wall=$(col 6)
    excess=$(bench_median $(awk -F'\t' -v size="$size" '{ print $3 + $4 - size }' "$work/tool.tsv"))
    files=$(cut -f7 "$work/tool.tsv" | sort -u | paste -sd, -)
    label="paced ($rate)"
    [ "$pace" != 0 ] || label=unpaced
    awk -v t="$tool" -v l="$label" -v s1="$s1" -v s2="$s2" -v n="$n" -v w="$wall" -v e="$excess" -v size="$size" \
      -v f="$files" -v we="$we" -v wn="$wn" \
      'BEGIN { printf "| %s | %s | %d | %d | %.4f | %d | %d | %.0f | %.2f | %d (%d) | %s |\n", t, l, s1, s2, (s1 + s2) / size, e, n, e / n, w, we, wn, f }'
    printf '%s\t%s\t%s\t%s\n' "$pace" "$tool" "$excess" "$n" >>"$work/excess.tsv"
  done
done
echo
echo "| Target (muxbrisk-cli) | Measured | Met |"
echo "|---|---|---|"
limit=1048576
for pace in "$rate" 0; do
  read -r e n < <(awk -F'\t' -v p="$pace" '$1 == p && $2 == "muxbrisk-cli get -n 5" { print $3, $4 }' "$work/excess.tsv")
  label="paced ($rate)"
  [ "$pace" != 0 ] || label=unpaced
  bench_target "$label: the server sends at most 1 MiB beyond the file over both parts" \
    "$e bytes over $n requests" "$e" "<=" "$limit"
done
