# bench/common.sh: the set-up the benchmark scripts share, sourced by them
# (not run on its own). It sets
#   root  the source tree          jobs  build jobs (MUXBRISK_JOBS, 2)
# and gives
#   bench_on_exit COMMAND...         runs COMMAND when the script exits
#   bench_work PREFIX                sets $work: BENCH_DIR or a new folder
#                                    /tmp/PREFIX.XXXXXX, removed at the end
#   bench_need COMMAND PACKAGE ...   installs the Debian packages whose
#                                    command (for a path: file; for py:MODULE:
#                                    Debian's Python module) is missing
#   bench_release_build DIR TARGET [CMAKE_ARGS...]
#                                    a release build of TARGET in DIR (ccache
#                                    when /tmp/ccache.env says so)
#   bench_release_cli                a -O2 release build of muxbrisk-cli; sets $cli
#   bench_nginx_start DIR / bench_nginx_stop DIR
#                                    the suites' nginx peer in DIR; sets $port
#   bench_median VALUE...            the median of the values
#   bench_run CASE TOOL SOURCE NAME COMMAND...
#                                    runs COMMAND $runs times, each into an empty
#                                    $out under /usr/bin/time, checks $out/NAME
#                                    against SOURCE and appends the medians
#                                    (wall, CPU, peak RSS) to $results
#   bench_medians RAW                appends to $results the medians of the
#                                    rows of RAW (bench_run's, one per run),
#                                    a row per case and tool, in RAW's order
#   bench_table                      the Markdown table of $results
#   bench_value CASE TOOL FIELD      one field of a row of $results
#   bench_targets_head               the head of a table of targets, then
#   bench_target TEXT MEASURED VALUE OP LIMIT
#                                    its row: met when VALUE OP (>= or <=) LIMIT
#   bench_load_line                  the machine's load averages when the
#                                    script began and now (other builds on
#                                    the machine move CPU-bound figures)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${MUXBRISK_JOBS:-2}
bench_load_begin=$(cut -d' ' -f1-3 /proc/loadavg)

bench_exit_commands=()
bench_on_exit() { bench_exit_commands+=("$*"); }
bench_exit() {
  local i
  # Last registered, first run: a server is stopped before its folder goes.
  for ((i = ${#bench_exit_commands[@]} - 1; i >= 0; i--)); do eval "${bench_exit_commands[i]}" || true; done
}
trap bench_exit EXIT

bench_work() {
  work=${BENCH_DIR:-$(mktemp -d "/tmp/$1.XXXXXX")}
  mkdir -p "$work"
  bench_on_exit 'rm -rf "$work"'
}

bench_need() {
  local need=()
  while [ $# -ge 2 ]; do
    case $1 in
      /*) [ -e "$1" ] || need+=("$2") ;;
      py:*) /usr/bin/python3 -c "import ${1#py:}" 2>/dev/null || need+=("$2") ;;
      *) command -v "$1" >/dev/null || need+=("$2") ;;
    esac
    shift 2
  done
  if [ ${#need[@]} -gt 0 ]; then
    echo "bench: installing ${need[*]}" >&2
    local sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}" >&2
  fi
}

bench_release_build() {
  local dir=$1 target=$2
  shift 2
  [ -f /tmp/ccache.env ] && . /tmp/ccache.env
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" --target "$target" -j "$jobs" >/dev/null
}

bench_release_cli() {
  echo "bench: release build of muxbrisk-cli" >&2
  bench_release_build "$root/build/release" muxbrisk-cli \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
  cli=$root/build/release/app/muxbrisk-cli
}

bench_nginx_start() {
  bench_on_exit "bash '$root/tests/support/nginx_peer.sh' stop '$1' >/dev/null 2>&1"
  bash "$root/tests/support/nginx_peer.sh" start "$1" >&2
  port=$(cat "$1/port")
}

bench_median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }

bench_run() {
  local scenario=$1 tool=$2 source=$3 name=$4
  shift 4
  local i ok=yes wall user sys maxkb walls=() cpus=() rss=()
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
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$scenario" "$tool" "$(bench_median "${walls[@]}")" \
    "$(bench_median "${cpus[@]}")" "$(bench_median "${rss[@]}")" "$(stat -c %s "$source")" "$ok" >>"$results"
}

bench_medians() {
  local raw=$1 key rows ok
  col() { cut -f "$1" <<<"$rows"; }
  while IFS= read -r key; do
    rows=$(awk -F'\t' -v k="$key" '$1 "\t" $2 == k' "$raw")
    ok=yes
    if grep -qv $'\tyes$' <<<"$rows"; then ok=$(grep -v $'\tyes$' <<<"$rows" | head -n 1 | cut -f 7); fi
    # shellcheck disable=SC2046
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$key" "$(bench_median $(col 3))" "$(bench_median $(col 4))" \
      "$(bench_median $(col 5))" "$(head -n 1 <<<"$rows" | cut -f 6)" "$ok" >>"$results"
  done < <(cut -f 1,2 "$raw" | awk '!seen[$0]++')
}

bench_table() {
  echo "| Case | Tool | Wall s | MiB/s | CPU s | Peak RSS MiB | File |"
  echo "|---|---|---:|---:|---:|---:|---|"
  awk -F'\t' '{ printf "| %s | %s | %.2f | %.1f | %.2f | %.1f | %s |\n", $1, $2, $3, ($6 / 1048576) / ($3 > 0 ? $3 : 0.001), $4, $5 / 1024, ($7 == "yes" ? "identical" : $7) }' "$results"
}

bench_value() { awk -F'\t' -v c="$1" -v t="$2" -v f="$3" '$1 == c && $2 == t { print $f }' "$results"; }
bench_targets_head() {
  echo
  echo "| Target | Measured | Met |"
  echo "|---|---|---|"
}
bench_target() {
  printf '| %s | %s | %s |\n' "$1" "$2" \
    "$(awk -v v="$3" -v op="$4" -v lim="$5" 'BEGIN { print ((op == ">=" ? v >= lim : v <= lim) ? "yes" : "no") }')"
}
bench_load_line() {
  echo "Load averages (1, 5, 15 min): $bench_load_begin at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end."
}
