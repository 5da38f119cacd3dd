#!/usr/bin/env bash
# bench/many_files.sh [--runs N] [--files F] [--kib K]
# Many small files from one list on one server: muxbrisk-cli get -i (one
# job, and -j 3) against one curl process given every URL
# (--remote-name-all) and wget -i, on the suites' nginx peer over loopback,
# in one run, side by side (release build, -O2). Each tool's every run must
# leave all F files byte for byte. Prints a Markdown table of medians (wall
# time, files per second, CPU time, peak RSS) with the TCP connections that
# nginx saw in the last run of each tool, and the target:
#   muxbrisk-cli get -i no slower than curl --remote-name-all
# F files (200) of K KiB (4) of random bytes. Files go to BENCH_DIR (a new
# folder under /tmp) and are removed at the end.
set -euo pipefail
runs=7
files=200
kib=4
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --kib) kib=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "many_files.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

. "$(dirname "$0")/common.sh"
bench_work muxbrisk-bench-many
bench_need curl curl wget wget /usr/bin/time time
bench_release_cli

# ---- the server and the list ----
www=$work/nginx/www
mkdir -p "$www"
for i in $(seq "$files"); do head -c "$((kib * 1024))" /dev/urandom >"$www/f$i.bin"; done
bench_nginx_start "$work/nginx"
list=$work/list.txt
for i in $(seq "$files"); do echo "http://127.0.0.1:$port/f$i.bin"; done >"$list"
mapfile -t urls <"$list"
access=$work/nginx/access.log

# ---- measuring ----
out=$work/out
results=$work/results.tsv
: >"$results"

# The tools and their commands, one line each, in the order of the table.
tools=("muxbrisk-cli get -i" "muxbrisk-cli get -j 3 -i" "curl --remote-name-all" "wget -i")
command_of() {
  case $1 in
    "muxbrisk-cli get -i") cmd=("$cli" get -q -d "$out" -i "$list") ;;
    "muxbrisk-cli get -j 3 -i") cmd=("$cli" get -q -j 3 -d "$out" -i "$list") ;;
    "curl --remote-name-all") cmd=(curl -s --remote-name-all --output-dir "$out" "${urls[@]}") ;;
    "wget -i") cmd=(wget -q -P "$out" -i "$list") ;;
  esac
}

# one_run TOOL: runs the tool once into an empty $out, checks every file,
# and appends "TOOL WALL CPU RSS CONNECTIONS OK" to $work/runs.tsv. The wall
# time is taken in nanoseconds around the run (/usr/bin/time rounds to
# 10 ms, too coarse for runs of a tenth of a second).
one_run() {
  local tool=$1 ok=yes user sys maxkb from connections t0 t1
  command_of "$tool"
  rm -rf "$out"; mkdir -p "$out"
  sync
  from=$(($(wc -l <"$access") + 1))
  t0=$(date +%s%N)
  if ! /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${cmd[@]}" >"$work/log" 2>&1; then
    ok="failed"; tail -n 5 "$work/log" >&2
  fi
  t1=$(date +%s%N)
  read -r _ user sys maxkb < <(grep -E '^[0-9.]+ [0-9.]+ [0-9.]+ [0-9]+$' "$work/time" | tail -n 1) || true
  diff -rq "$www" "$out" >/dev/null || ok=WRONG
  connections=$(tail -n +"$from" "$access" | awk '{ print $1 }' | sort -u | wc -l)
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$tool" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e9 }')" \
    "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$maxkb" "$connections" "$ok" >>"$work/runs.tsv"
  echo "bench: $tool: $(tail -n 1 "$work/runs.tsv" | cut -f2)s, $connections connections, $ok" >&2
}

# Each round runs every tool once, so that a busy moment of the machine
# does not fall on one tool's runs alone.
: >"$work/runs.tsv"
for round in $(seq "$runs"); do
  for tool in "${tools[@]}"; do one_run "$tool"; done
done
for tool in "${tools[@]}"; do
  field() { awk -F'\t' -v t="$tool" -v f="$1" '$1 == t { print $f }' "$work/runs.tsv"; }
  mapfile -t walls < <(field 2); mapfile -t cpus < <(field 3); mapfile -t rss < <(field 4)
  ok=$(field 6 | sort -u | paste -sd, -)
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$tool" "$(bench_median "${walls[@]}")" "$(bench_median "${cpus[@]}")" \
    "$(bench_median "${rss[@]}")" "$(field 5 | tail -n 1)" "$ok" >>"$results"
done

# ---- the table ----
echo
echo "$files files of $kib KiB from one nginx on 127.0.0.1; medians of $runs runs; $(nproc) cores; $(uname -sr)."
echo
echo "| Tool | Wall s | Files/s | CPU s | Peak RSS MiB | TCP connections | Files |"
echo "|---|---:|---:|---:|---:|---:|---|"
awk -F'\t' -v n="$files" '{ printf "| %s | %.3f | %.0f | %.3f | %.1f | %d | %s |\n", $1, $2, n / ($2 > 0 ? $2 : 0.001), $3, $4 / 1024, $5, ($6 == "yes" ? "identical" : $6) }' "$results"

value() { awk -F'\t' -v t="$1" '$1 == t { print $2 }' "$results"; }
bench_targets_head
r=$(awk -v c="$(value "curl --remote-name-all")" -v m="$(value "muxbrisk-cli get -i")" 'BEGIN { printf "%.2f", c / (m > 0 ? m : 0.001) }')
bench_target "get -i no slower than curl --remote-name-all (curl's time / ours)" "${r} x" "$r" ">=" 1.0
