#!/usr/bin/env bash
# bench/slow_network.sh [--runs N] [--mib M] [--rtt-ms MS] [--loss P]
#                       [--loss-up P] [--limit N] [--rate RATE]
#                       [--congestion NAME] [--timeout S] [--seed N]
#                       [--baseline CLI] [--log FILE]
# muxbrisk-cli get -n 5 (release build, -O2) against aria2c -x5 (as a user
# types it), aria2c -x5 -s5 -k1M (its best case here) and axel -n 5 over an
# emulated slow network, side by side in one run: N rounds (3) of one
# download of each tool of an M MiB file (64) of random bytes, and the
# medians. Needs root (network namespaces, TUN devices):
#     sudo bash bench/slow_network.sh --runs 5
# A round takes some 20 s under this kernel's bbr and some 4 minutes under
# cubic, which leaves aria2c -x5 (two connections) near two minutes.
# Prints a Markdown table of medians, a table of how each tool used its
# connections (from the link emulator's record of every TCP connection: how
# many it opened per download, the bytes carried to it, retransmissions and
# overrun included, the packets dropped, the bytes per second of an open
# connection and how many were open on average) and the targets:
# muxbrisk-cli's median wall time at most 0.8 x that of aria2c -x5 and at
# most 0.9 x that of aria2c -x5 -s5 -k1M. aria2c -x5 keeps its defaults
# (-s5 -k20M), under which it opens two connections for 64 MiB; -k1M lets
# it use five.
#
# The network: two network namespaces made here, joined by
# bench/slow_link (built here), a packet-level link emulator: a TUN device in
# each namespace, 10.231.0.1 (server) and 10.231.0.2 (client), point to
# point, and no other route, so nothing leaves them. Both ends run the
# kernel's own TCP: the congestion control the kernel gives a new namespace
# (printed with the results), or --congestion NAME (e.g. cubic, bbr, reno)
# in both (added to the machine's tcp_allowed_congestion_control for the
# run when it is not there, as a namespace may only choose from that list;
# the list is put back at the end); nginx serves the file in the server namespace, the downloaders
# run in the client namespace. This kernel has no netem, so slow_link does
# its work: each packet is held half of the round trip MS (80 ms) in each
# direction, at most N packets (1000, netem's default limit) are held per
# direction, and each packet from the server to the client is lost with
# probability P (0.005), as netem on the server's side would lose them;
# --loss-up P adds loss the other way (requests, SYNs, acknowledgements),
# none by default (see bench/slow_link_posix.cc). The packets a TUN device
# dropped because the emulator had not read them yet are printed too: if
# there are many, the emulator is the bottleneck.
# --rate RATE (tc's units, e.g. 20mbit) adds a bottleneck: an htb class on
# the server's TUN device (none by default), and a second target:
# muxbrisk-cli's goodput (the file's bytes over its median wall time) at
# least 0.9 x RATE. TCP and IP headers take some 3.5 % of a full packet, so
# no tool can pass about 0.96 x RATE.
# --baseline CLI adds a row for another muxbrisk-cli build (e.g. before an
# engine change). --log FILE keeps the emulator's record (a line per TCP
# connection, in the order they ended, after a line naming each download).
# Each download is stopped after S seconds (300); the
# namespaces, nginx and the emulator (and with it its devices) are removed at
# the end, also on Ctrl+C or failure. Installs aria2 and axel when they are
# missing (Debian packages).
set -euo pipefail
runs=3
mib=64
rtt_ms=80
loss=0.005
loss_up=0
queue=1000
rate=
congestion=
limit=300
seed=1
baseline=
log_copy=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --rtt-ms) rtt_ms=$2; shift 2 ;;
    --loss) loss=$2; shift 2 ;;
    --loss-up) loss_up=$2; shift 2 ;;
    --limit) queue=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --congestion) congestion=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    --log) log_copy=$(realpath "$2"); shift 2 ;;
    -h|--help) sed -n '2,53p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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
cmake --build "$root/build/release" --target slow_link -j "$jobs" >/dev/null
link=$root/build/release/bench/slow_link

ntools=4
[ -z "$baseline" ] || ntools=5
# ---- the network ----
srv=mbx-srv-$$ cln=mbx-cli-$$
srv_tun=mbxs$$ cln_tun=mbxc$$
srv_addr=10.231.0.1 cln_addr=10.231.0.2 srv_port=8080
bench_on_exit "ip netns del $srv 2>/dev/null; ip netns del $cln 2>/dev/null"
ip netns add "$srv"
ip netns add "$cln"
for ns in "$srv" "$cln"; do ip -n "$ns" link set lo up; done
# Appended to: the script notes each download in the same record.
: >"$work/link.log"
"$link" "$srv" "$srv_tun" "$cln" "$cln_tun" --rtt-ms "$rtt_ms" --loss "$loss" --loss-up "$loss_up" \
  --limit "$queue" --seed "$seed" --seconds "$((runs * ntools * (limit + 10) + 60))" --verbose 2>>"$work/link.log" &
link_pid=$!
bench_on_exit "kill $link_pid 2>/dev/null; wait $link_pid 2>/dev/null"
for _ in $(seq 50); do
  grep -q '^slow_link: ready' "$work/link.log" && break
  kill -0 "$link_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^slow_link: ready' "$work/link.log"; then
  cat "$work/link.log" >&2
  echo "slow_network.sh: the link emulator did not start" >&2
  exit 1
fi
ip -n "$srv" addr add "$srv_addr" peer "$cln_addr" dev "$srv_tun"
ip -n "$cln" addr add "$cln_addr" peer "$srv_addr" dev "$cln_tun"
# A TUN device queues 500 packets for its reader by default and drops the
# rest; a longer queue absorbs the bursts of five connections while the
# emulator is busy (its drops are counted below).
ip -n "$srv" link set "$srv_tun" txqueuelen 4096
ip -n "$cln" link set "$cln_tun" txqueuelen 4096
ip -n "$srv" link set "$srv_tun" up
ip -n "$cln" link set "$cln_tun" up
if [ -n "$rate" ]; then
  tc -n "$srv" qdisc add dev "$srv_tun" root handle 1: htb default 10
  tc -n "$srv" class add dev "$srv_tun" parent 1: classid 1:10 htb rate "$rate"
fi
if [ -n "$congestion" ]; then
  # A namespace other than the first may only choose an algorithm of the
  # machine's allowed list: add it to the list for the run, and put the old
  # list back at the end.
  allowed_file=/proc/sys/net/ipv4/tcp_allowed_congestion_control
  allowed=$(cat "$allowed_file")
  if ! grep -qw -- "$congestion" <<<"$allowed"; then
    echo "bench: allowing $congestion in $allowed_file for the run (was: $allowed)" >&2
    bench_on_exit "echo '$allowed' >$allowed_file"
    echo "$allowed $congestion" >"$allowed_file"
  fi
  for ns in "$srv" "$cln"; do ip netns exec "$ns" sysctl -q -w net.ipv4.tcp_congestion_control="$congestion"; done
fi
congestion=$(ip netns exec "$srv" sysctl -n net.ipv4.tcp_congestion_control)
# The TX drops of each TUN device: packets its kernel sent that the
# emulator did not read in time (the device's queue was full).
tun_drops() { ip -n "$1" -s link show dev "$2" | awk '/TX:/ { getline; print $4 }'; }

# ---- the server ----
www=$work/nginx/www
mkdir -p "$www"
echo "bench: making the file ($mib MiB)" >&2
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$www/file.bin"
# The suites' nginx listens on its loopback; this server block also listens
# on the server's end of the link.
echo "listen $srv_addr:$srv_port;" >"$work/nginx/server-link.conf"
bench_on_exit "ip netns exec $srv bash '$root/tests/support/nginx_peer.sh' stop '$work/nginx' >/dev/null 2>&1"
ip netns exec "$srv" bash "$root/tests/support/nginx_peer.sh" start "$work/nginx" >&2
url=http://$srv_addr:$srv_port/file.bin
for _ in $(seq 50); do
  ip netns exec "$cln" curl -s -o /dev/null -r 0-0 "$url" && break
  sleep 0.1
done

# ---- measuring ----
# Rounds of one run of each tool, so that a change in the machine's load
# falls on all of them alike; the emulator's line for each connection that
# ended tells how each tool used its connections.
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
case_name="$mib MiB, ${rtt_ms} ms, loss $loss${rate:+, $rate}, $congestion"
src=$www/file.bin
tools=("muxbrisk-cli -n 5")
[ -z "$baseline" ] || tools+=("baseline muxbrisk-cli -n 5")
tools+=("aria2c -x5" "aria2c -x5 -s5 -k1M" "axel -n 5")
run_tool() {
  local aria=(--file-allocation=falloc -q --allow-overwrite=true -d "$out" -o file.bin "$url")
  case $1 in
    "muxbrisk-cli -n 5") set -- "$cli" "${mux[@]}" ;;
    "baseline muxbrisk-cli -n 5") set -- "$baseline" "${mux[@]}" ;;
    "aria2c -x5") set -- aria2c -x5 "${aria[@]}" ;;
    "aria2c -x5 -s5 -k1M") set -- aria2c -x5 -s5 -k1M "${aria[@]}" ;;
    "axel -n 5") set -- axel -n 5 -q -o "$out/file.bin" "$url" ;;
  esac
  # In the background, so that Ctrl+C ends the wait at once (bash runs its
  # trap only after a command in the foreground has ended).
  (runs=1 results=$raw bench_run "$case_name" "$tool" "$src" file.bin "${client[@]}" "$@") &
  wait $!
  : >"$work/client.pid"
}
connection_lines() { grep -c '^slow_link: connection' "$work/link.log" || true; }
for round in $(seq "$runs"); do
  echo "bench: round $round of $runs" >&2
  for tool in "${tools[@]}"; do
    before=$(connection_lines)
    echo "slow_network: download by $tool, round $round" >>"$work/link.log"
    run_tool "$tool"
    sleep 0.5  # the last connections' FINs pass the link
    # connection PORT opened T s, first byte after F s, BYTES bytes in D s, L lost
    grep '^slow_link: connection' "$work/link.log" | tail -n +"$((before + 1))" |
      awk -v t="$tool" -v w="$(tail -n 1 "$raw" | cut -f 3)" \
        '{ n++; b += $(NF-6); d += $(NF-3); l += $(NF-1) } END { printf "%s\t%d\t%d\t%.3f\t%s\t%d\n", t, n, b, d, w, l }' >>"$trace"
  done
done
# The medians of each tool's runs, as bench_run writes them.
bench_medians "$raw"

# ---- the table ----
drops="server side $(tun_drops "$srv" "$srv_tun"), client side $(tun_drops "$cln" "$cln_tun")"
kill "$link_pid" 2>/dev/null || true
wait "$link_pid" 2>/dev/null || true
[ -z "$log_copy" ] || cp "$work/link.log" "$log_copy"
echo
echo "Medians of $runs rounds; $(nproc) cores; $(uname -sr); TCP congestion control $congestion."
echo "Emulated by bench/slow_link between two network namespaces (no netem here): every packet held"
echo "$((rtt_ms / 2)) ms each way, at most $queue held per direction, each packet to the client lost with"
echo "probability $loss, each packet to the server with probability $loss_up; the kernel's TCP at both ends."
echo "Bottleneck: ${rate:-none}. Each round runs every tool once, in this order: ${tools[*]}."
bench_load_line
echo "The emulator:"
grep -E '^slow_link: (down|up|[0-9.]+ s CPU)' "$work/link.log" | sed 's/^slow_link: /    /'
echo "    packets the TUN devices dropped before the emulator read them: $drops"
echo
bench_table
echo
echo "How the tools used their connections (sums over all runs, from the emulator's record of each TCP connection):"
echo
echo "| Tool | Connections per download | MiB carried per download | Packets dropped per download | KiB/s per open connection | Connections open on average |"
echo "|---|---:|---:|---:|---:|---:|"
for tool in "${tools[@]}"; do
  awk -F'\t' -v t="$tool" '$1 == t { n += $2; b += $3; d += $4; w += $5; l += $6; k++ }
    END { printf "| %s | %.1f | %.1f | %.1f | %.0f | %.2f |\n", t, n / k, b / k / 1048576, l / k, (d > 0 ? b / d / 1024 : 0), (w > 0 ? d / w : 0) }' "$trace"
done
value() { awk -F'\t' -v t="$1" '$2 == t { print $3 }' "$results"; }
ratio() { awk -v m="$1" -v a="$2" 'BEGIN { printf "%.2f", (a > 0 ? m / a : 99) }'; }
m=$(value "muxbrisk-cli -n 5")
r=$(ratio "$m" "$(value "aria2c -x5")")
r1m=$(ratio "$m" "$(value "aria2c -x5 -s5 -k1M")")
bench_targets_head
bench_target "muxbrisk-cli -n 5 wall time <= 0.8 x aria2c -x5's" "${r} x" "$r" "<=" 0.8
bench_target "muxbrisk-cli -n 5 wall time <= 0.9 x aria2c -x5 -s5 -k1M's (its best case here)" "${r1m} x" "$r1m" "<=" 0.9
if [ -n "$rate" ]; then
  # tc's rate units: bit, kbit, mbit, gbit (powers of 1000), and bps, kbps,
  # mbps, gbps (bytes per second).
  link_bits=$(awk -v r="$rate" 'BEGIN {
    n = r + 0; u = tolower(substr(r, length(n "") + 1))
    f["bit"] = 1; f["kbit"] = 1e3; f["mbit"] = 1e6; f["gbit"] = 1e9
    f["bps"] = 8; f["kbps"] = 8e3; f["mbps"] = 8e6; f["gbps"] = 8e9
    print (u in f) ? n * f[u] : 0 }')
  bytes=$(stat -c %s "$src")
  share=$(awk -v b="$bytes" -v w="$m" -v l="$link_bits" 'BEGIN { printf "%.2f", (w > 0 && l > 0 ? b * 8 / w / l : 0) }')
  goodput=$(awk -v b="$bytes" -v w="$m" 'BEGIN { printf "%.1f", (w > 0 ? b * 8 / w / 1e6 : 0) }')
  bench_target "muxbrisk-cli -n 5 goodput >= 0.9 x the bottleneck's $rate" "${share} x ($goodput Mbit/s)" "$share" ">=" 0.9
fi
