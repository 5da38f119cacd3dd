#!/usr/bin/env bash
# bench/slow_network.sh [--runs N] [--mib M] [--rtt-ms MS] [--loss P]
#                       [--rate RATE] [--timeout S] [--seed N] [--baseline CLI]
# muxbrisk-cli get -n 5 (release build, -O2) against aria2c -x5 -s5 -k1M and
# axel -n 5 over an imitated slow network, side by side in one run: N rounds
# (3) of one download of each tool of an M MiB file (64) of random bytes, and
# the medians. Needs root (network namespaces):
#     sudo bash bench/slow_network.sh --runs 5
# takes about 3 x N minutes with the defaults (each download some 40 s).
# Prints a Markdown table of medians, a table of how each tool used its
# connections (from the relay's record of every connection: how many it
# opened per download, the bytes relayed, the bytes per second of an open
# connection, how many were open on average) and the target: muxbrisk-cli's
# median wall time at most 0.8 x aria2c's. aria2c gets -k1M so that it splits
# a 64 MiB file into 5 parts (its default -k20M would give it 3).
#
# The network: two network namespaces made here, joined by a veth pair with
# the private addresses 10.231.0.1 (server) and 10.231.0.2 (client) and no
# other route, so nothing leaves them. In the server namespace nginx serves
# the file on its loopback and bench/slow_relay (built here) relays the
# clients' connections to it. This kernel has no netem, so the relay
# imitates the link, per TCP connection:
#   - a round trip of MS ms (80): each chunk is held half of it each way, the
#     first request one round trip longer (the handshake);
#   - the sender's congestion window: 10 segments at first, doubling each
#     round trip, then one segment more per round trip (Reno), at most 4 MiB;
#   - loss of each 1448-byte segment with probability P (0.005): repaired by
#     a fast retransmission (the data from there on one round trip late, the
#     window halved) or, with a window below 4 segments, by a retransmission
#     time-out (held 200 ms + one round trip, the window back to one segment).
# It does not imitate real packet loss on the wire, router queues, lost
# requests or acknowledgements, SACK or CUBIC; the real hops have no delay.
# --rate RATE (tc's units, e.g. 20mbit) adds a shared bottleneck: an htb
# class on the server's side of the veth pair (none by default).
# --baseline CLI adds a row for another muxbrisk-cli build (e.g. before an
# engine change). Each download is stopped after S seconds (300); the
# namespaces, nginx and the relay are removed at the end, also on Ctrl+C or
# failure. Installs aria2 and axel when they are missing (Debian packages).
set -euo pipefail
runs=3
mib=64
rtt_ms=80
loss=0.005
rate=
limit=300
seed=1
baseline=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --rtt-ms) rtt_ms=$2; shift 2 ;;
    --loss) loss=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    -h|--help) sed -n '2,38p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "slow_network.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "slow_network.sh: needs root for its network namespaces" >&2
  exit 2
fi

. "$(dirname "$0")/common.sh"
# Ctrl+C and kill end the script through its exit handler (common.sh).
trap 'exit 130' INT
trap 'exit 143' TERM
bench_work muxbrisk-slownet
bench_need aria2c aria2 axel axel /usr/bin/time time
bench_release_cli
cmake --build "$root/build/release" --target slow_relay -j "$jobs" >/dev/null
relay=$root/build/release/bench/slow_relay

# ---- the network ----
srv=mbx-srv-$$ cln=mbx-cli-$$
srv_addr=10.231.0.1 cln_addr=10.231.0.2 relay_port=8080
bench_on_exit "ip netns del $srv 2>/dev/null; ip netns del $cln 2>/dev/null"
ip netns add "$srv"
ip netns add "$cln"
# Made inside the namespaces: the pair goes when they go.
ip link add "vs$$" netns "$srv" type veth peer name "vc$$" netns "$cln"
ip -n "$srv" addr add "$srv_addr/30" dev "vs$$"
ip -n "$cln" addr add "$cln_addr/30" dev "vc$$"
for ns in "$srv" "$cln"; do ip -n "$ns" link set lo up; done
ip -n "$srv" link set "vs$$" up
ip -n "$cln" link set "vc$$" up
if [ -n "$rate" ]; then
  tc -n "$srv" qdisc add dev "vs$$" root handle 1: htb default 10
  tc -n "$srv" class add dev "vs$$" parent 1: classid 1:10 htb rate "$rate"
fi

# ---- the server and the relay ----
www=$work/nginx/www
mkdir -p "$www"
echo "bench: making the file ($mib MiB)" >&2
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$www/file.bin"
bench_on_exit "ip netns exec $srv bash '$root/tests/support/nginx_peer.sh' stop '$work/nginx' >/dev/null 2>&1"
ip netns exec "$srv" bash "$root/tests/support/nginx_peer.sh" start "$work/nginx" >&2
port=$(cat "$work/nginx/port")
ntools=3
[ -z "$baseline" ] || ntools=4
ip netns exec "$srv" "$relay" "$srv_addr" "$relay_port" 127.0.0.1 "$port" --rtt-ms "$rtt_ms" --loss "$loss" \
  --seed "$seed" --seconds "$((runs * ntools * (limit + 10) + 60))" --verbose 2>"$work/relay.log" &
relay_pid=$!
bench_on_exit "kill $relay_pid 2>/dev/null; wait $relay_pid 2>/dev/null"
url=http://$srv_addr:$relay_port/file.bin
for _ in $(seq 50); do
  ip netns exec "$cln" curl -s -o /dev/null -r 0-0 "$url" && break
  sleep 0.1
done

# ---- measuring ----
# Rounds of one run of each tool, so that a change in the machine's load
# falls on all of them alike; the relay's line for each connection it closed
# tells how each tool used its connections.
out=$work/out
raw=$work/raw.tsv
trace=$work/trace.tsv
results=$work/results.tsv
: >"$raw"
: >"$trace"
: >"$results"
# Each command runs in the client namespace, bounded in time; its pid (that
# of timeout, which hands a TERM on) is kept for the exit handler.
client=(sh -c 'echo $$ >"$0"; exec "$@"' "$work/client.pid" timeout -k 5 "$limit" ip netns exec "$cln")
bench_on_exit '[ ! -s "$work/client.pid" ] || kill -TERM "$(cat "$work/client.pid")" 2>/dev/null'

mux=(get -d "$out" --retries 3 --retry-wait 500 -n 5 "$url")
case_name="$mib MiB, ${rtt_ms} ms, loss $loss${rate:+, $rate}"
src=$www/file.bin
tools=("muxbrisk-cli -n 5")
[ -z "$baseline" ] || tools+=("baseline muxbrisk-cli -n 5")
tools+=("aria2c -x5 -s5 -k1M" "axel -n 5")
run_tool() {
  case $1 in
    "muxbrisk-cli -n 5") set -- "$cli" "${mux[@]}" ;;
    "baseline muxbrisk-cli -n 5") set -- "$baseline" "${mux[@]}" ;;
    "aria2c -x5 -s5 -k1M")
      set -- aria2c -x5 -s5 -k1M --file-allocation=falloc -q --allow-overwrite=true -d "$out" -o file.bin "$url" ;;
    "axel -n 5") set -- axel -n 5 -q -o "$out/file.bin" "$url" ;;
  esac
  # In the background, so that Ctrl+C ends the wait at once (bash runs its
  # trap only after a command in the foreground has ended).
  (runs=1 results=$raw bench_run "$case_name" "$tool" "$src" file.bin "${client[@]}" "$@") &
  wait $!
  : >"$work/client.pid"
}
connection_lines() { grep -c '^slow_relay: connection' "$work/relay.log" || true; }
for round in $(seq "$runs"); do
  echo "bench: round $round of $runs" >&2
  for tool in "${tools[@]}"; do
    before=$(connection_lines)
    run_tool "$tool"
    sleep 0.5  # the relay closes the last connections
    # connection N opened T s, first byte after F s, BYTES bytes in D s
    grep '^slow_relay: connection' "$work/relay.log" | tail -n +"$((before + 1))" |
      awk -v t="$tool" -v w="$(tail -n 1 "$raw" | cut -f 3)" \
        '{ n++; b += $(NF-4); d += $(NF-1) } END { printf "%s\t%d\t%d\t%.3f\t%s\n", t, n, b, d, w }' >>"$trace"
  done
done
# The medians of each tool's runs, as bench_run writes them.
for tool in "${tools[@]}"; do
  rows=$(awk -F'\t' -v t="$tool" '$2 == t' "$raw")
  col() { cut -f "$1" <<<"$rows"; }
  ok=yes
  if grep -qv $'\tyes$' <<<"$rows"; then ok=$(grep -v $'\tyes$' <<<"$rows" | head -n 1 | cut -f 7); fi
  # shellcheck disable=SC2046
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$case_name" "$tool" "$(bench_median $(col 3))" \
    "$(bench_median $(col 4))" "$(bench_median $(col 5))" "$(stat -c %s "$src")" "$ok" >>"$results"
done

# ---- the table ----
kill "$relay_pid" 2>/dev/null || true
wait "$relay_pid" 2>/dev/null || true
echo
echo "Medians of $runs rounds; $(nproc) cores; $(uname -sr)."
echo "Imitated per TCP connection by bench/slow_relay (no netem here): a ${rtt_ms} ms round trip,"
echo "a Reno congestion window (10 segments at first, at most 4 MiB), loss of each 1448-byte segment"
echo "with probability $loss repaired by fast retransmission (one round trip late, window halved) or,"
echo "below 4 segments of window, by a time-out (200 ms + one round trip, window to one segment)."
echo "Not imitated: real packet loss, router queues, lost requests or acknowledgements, SACK, CUBIC."
echo "Shared bottleneck: ${rate:-none}. Relay: $(tail -n 1 "$work/relay.log" | sed 's/^slow_relay: //')."
echo "Each round runs every tool once, in this order: ${tools[*]}."
echo
bench_table
echo
echo "How the tools used their connections (sums over all runs, from the relay's record of each connection):"
echo
echo "| Tool | Connections per download | MiB relayed per download | KiB/s per open connection | Connections open on average |"
echo "|---|---:|---:|---:|---:|"
for tool in "${tools[@]}"; do
  awk -F'\t' -v t="$tool" '$1 == t { n += $2; b += $3; d += $4; w += $5; k++ }
    END { printf "| %s | %.1f | %.1f | %.0f | %.2f |\n", t, n / k, b / k / 1048576, (d > 0 ? b / d / 1024 : 0), (w > 0 ? d / w : 0) }' "$trace"
done
value() { awk -F'\t' -v t="$1" '$2 == t { print $3 }' "$results"; }
m=$(value "muxbrisk-cli -n 5") a=$(value "aria2c -x5 -s5 -k1M")
r=$(awk -v m="$m" -v a="$a" 'BEGIN { printf "%.2f", (a > 0 ? m / a : 99) }')
echo
echo "| Target | Measured | Met |"
echo "|---|---|---|"
echo "| muxbrisk-cli -n 5 wall time <= 0.8 x aria2c's | ${r} x | $(awk -v r="$r" 'BEGIN { print (r <= 0.8 ? "yes" : "no") }') |"
