#!/usr/bin/env bash
# nginx_peer.sh start DIR | fixture DIR | certificates DIR | stop DIR
# An nginx of the suites' own, run from DIR: configuration, pid, logs and
# every temporary path inside DIR, listening on 127.0.0.1 on a free port that
# is written to DIR/port. It serves DIR/www at / with ranges.
#   start    starts nginx on DIR as it stands. DIR/http-*.conf are included at
#            the http level (maps), DIR/server-*.conf inside the server block
#            (more locations).
#   fixture  fills DIR/www with the download suites' files first, then starts:
#            pattern-100000.bin, pattern-3m.bin (3 MiB + 4321 bytes, random),
#            and sparse-2g.bin (2 GiB + 12345 bytes of zeros with a mark of
#            16 bytes at each offset listed in sparse-2g.marks), and the
#            location /limited/ (the same files at 1 MiB/s per connection)
#            and /first-slow/ (the same files, a request without Range or
#            with one from the start at 100 KiB/s, other ranges at full
#            speed). The access log
#            (DIR/access.log) has a line "CONNECTION STATUS "RANGE" URI" per
#            request, CONNECTION being nginx's serial number of the
#            connection that carried it.
#            With openssl at hand it also makes a CA and certificates in
#            DIR/tls (ca.pem is the CA to trust) and serves DIR/www over TLS
#            on one more port per certificate, written to DIR/tls-ports as
#            "NAME PORT" lines: good (SAN IP:127.0.0.1, DNS:localhost),
#            wronghost (only DNS:other.invalid), expired (good names, ended
#            in 2020), selfsigned (good names, not from the CA) and forgedroot
#            (good names, from a root with the CA's subject and serial but a
#            key of its own, sent along in the chain). Each case of
#            tls_name_cases.txt (copied to DIR/tls/name-cases.txt) has a
#            server "name-CASE". The TLS servers have /limited/ and
#            /first-slow/ too, and log whether each connection resumed a TLS
#            session (DIR/tls-access.log: "PORT CONNECTION REUSED URI",
#            REUSED "r" or "."). The plain server's /to-https redirects to the
#            good server's /pattern-3m.bin, the good server's /to-http to the
#            plain one's.
#   certificates  makes DIR/tls as fixture does (a later start serves TLS).
#   stop     asks nginx to quit (by its pid) and waits for it.
set -euo pipefail
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: nginx_peer.sh start|fixture|certificates|stop DIR" >&2
  exit 2
fi
nginx=${NGINX:-$(command -v nginx || echo /usr/sbin/nginx)}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
name_cases=$here/tls_name_cases.txt

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

write_conf() {
  local port=$1 user_line=
  # As root the workers would run as nobody; they must read DIR, so keep them
  # as the user who started the suite.
  [ "$(id -u)" -ne 0 ] || user_line="user root;"
  cat >"$dir/nginx.conf" <<CONF
$user_line
daemon on;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
events { worker_connections 256; }
http {
  log_format peer '\$connection \$status "\$http_range" \$request_uri';
  access_log $dir/access.log peer;
  client_body_temp_path $dir/tmp/client_body;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  default_type application/octet-stream;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 5;
  include $dir/http-*.conf;
  server {
    listen 127.0.0.1:$port;
    root $dir/www;
    include $dir/server-*.conf;
  }
}
CONF
}

# The cases of tls_name_cases.txt: "CASE CN SAN HOST ACCEPTED" lines.
name_case_lines() {
  grep -v '^#' "$1" | grep -v '^[[:space:]]*$'
}

# The TLS servers of DIR/tls's certificates, and the redirects between them
# and the plain server on `port`.
write_tls_conf() {
  local port=$1 tls=$dir/tls name tls_port good_port= names=()
  rm -f "$dir/http-tls.conf" "$dir/server-tls.conf" "$dir/tls-ports"
  [ -f "$tls/ca.pem" ] || return 0
  # DIR/tls-access.log: "PORT CONNECTION REUSED URI" per request to a TLS
  # server, REUSED being "r" when the connection resumed a TLS session, else ".".
  echo "log_format peertls '\$server_port \$connection \$ssl_session_reused \$request_uri';" >"$dir/http-tls.conf"
  while read -r name _; do names+=("name-$name"); done < <(name_case_lines "$tls/name-cases.txt")
  # Each server its own port: two servers on one port would share it, and
  # the first one's certificate would answer for both.
  local used=" $port "
  for name in good wronghost expired selfsigned forgedroot "${names[@]}"; do
    tls_port=$(free_port)
    while [[ $used == *" $tls_port "* ]]; do tls_port=$(free_port); done
    used+="$tls_port "
    [ "$name" = good ] && good_port=$tls_port
    echo "$name $tls_port" >>"$dir/tls-ports"
    cat >>"$dir/http-tls.conf" <<CONF
server {
  listen 127.0.0.1:$tls_port ssl;
  ssl_certificate $tls/$name.pem;
  ssl_certificate_key $tls/$name.key;
  access_log $dir/access.log peer;
  access_log $dir/tls-access.log peertls;
  root $dir/www;
  include $dir/server-limited*.conf;
  location = /to-http { return 302 http://127.0.0.1:$port/pattern-3m.bin; }
}
CONF
  done
  echo "location = /to-https { return 302 https://127.0.0.1:$good_port/pattern-3m.bin; }" >"$dir/server-tls.conf"
}

# A CA and the certificates that write_tls_conf serves, made once.
make_certificates() {
  local tls=$dir/tls name
  command -v openssl >/dev/null || return 0
  # Made anew when this script or the name cases change.
  local stamp
  stamp=$(cat "${BASH_SOURCE[0]}" "$name_cases" | sha1sum)
  [ -f "$tls/done" ] && [ "$(cat "$tls/done")" = "$stamp" ] && return 0
  rm -rf "$tls"
  mkdir -p "$tls"
  # Servers' keys are EC; whatever signs a certificate has an RSA key. Wine's
  # crypt32 takes an ECDSA signature whose r or s is shorter than the curve's
  # size (one in about 128, a leading zero dropped) for a bad signature, so
  # certificates signed with EC keys made the Windows suites fail at random
  # whenever they were made anew.
  local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes) signer=(-newkey rsa:2048 -nodes)
  openssl req -x509 "${signer[@]}" -keyout "$tls/ca.key" -out "$tls/ca.pem" -days 3650 \
    -subj "/CN=Muxbrisk suite CA" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >"$tls/good.ext"
  printf 'subjectAltName=DNS:other.invalid\n' >"$tls/wronghost.ext"
  cat >"$tls/ca.cnf" <<CONF
[ca]
default_ca = suite
[suite]
database = $tls/index.txt
new_certs_dir = $tls
serial = $tls/serial
default_md = sha256
policy = any
[any]
commonName = supplied
CONF
  : >"$tls/index.txt"
  echo 1000 >"$tls/serial"
  for name in good wronghost expired; do
    openssl req "${key[@]}" -keyout "$tls/$name.key" -out "$tls/$name.csr" -subj "/CN=$name" 2>/dev/null
  done
  openssl x509 -req -in "$tls/good.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial -days 3650 \
    -extfile "$tls/good.ext" -out "$tls/good.pem" 2>/dev/null
  openssl x509 -req -in "$tls/wronghost.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial \
    -days 3650 -extfile "$tls/wronghost.ext" -out "$tls/wronghost.pem" 2>/dev/null
  # A certificate whose time is over: only `openssl ca` takes given dates.
  openssl ca -batch -notext -config "$tls/ca.cnf" -cert "$tls/ca.pem" -keyfile "$tls/ca.key" \
    -in "$tls/expired.csr" -out "$tls/expired.pem" -extfile "$tls/good.ext" \
    -startdate 20200101000000Z -enddate 20200201000000Z 2>/dev/null
  openssl req -x509 "${signer[@]}" -keyout "$tls/selfsigned.key" -out "$tls/selfsigned.pem" -days 3650 \
    -subj "/CN=localhost" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" 2>/dev/null
  # A root that copies the CA's subject and serial with a key of its own; the
  # server sends it along, so only its bytes tell it from the CA.
  local serial
  serial=$(openssl x509 -in "$tls/ca.pem" -noout -serial | sed 's/^serial=//')
  openssl req -x509 "${signer[@]}" -keyout "$tls/forged-ca.key" -out "$tls/forged-ca.pem" -days 3650 \
    -subj "/CN=Muxbrisk suite CA" -set_serial "0x$serial" 2>/dev/null
  openssl req "${key[@]}" -keyout "$tls/forgedroot.key" -out "$tls/forgedroot.csr" -subj "/CN=forgedroot" 2>/dev/null
  openssl x509 -req -in "$tls/forgedroot.csr" -CA "$tls/forged-ca.pem" -CAkey "$tls/forged-ca.key" \
    -CAcreateserial -days 3650 -extfile "$tls/good.ext" -out "$tls/forgedroot-leaf.pem" 2>/dev/null
  cat "$tls/forgedroot-leaf.pem" "$tls/forged-ca.pem" >"$tls/forgedroot.pem"
  make_name_certificates
  echo "$stamp" >"$tls/done"
}

# A certificate of the CA for each name case: its CN and subjectAltName.
make_name_certificates() {
  local tls=$dir/tls case cn san bytes hex
  cp "$name_cases" "$tls/name-cases.txt"
  while read -r case cn san _; do
    if [ "$san" = - ]; then
      : >"$tls/name-$case.ext"
    elif [ "${san#DNSBYTES:}" != "$san" ]; then
      # One dNSName ([2]) in a SEQUENCE, written as DER: openssl's own
      # syntax has no way to put any byte in a name.
      hex=$(printf '%b' "${san#DNSBYTES:}" | od -An -tx1 -v | tr -d ' \n')
      bytes=$((${#hex} / 2))
      printf '2.5.29.17=DER:30%02x82%02x%s\n' $((bytes + 2)) "$bytes" "$hex" >"$tls/name-$case.ext"
    else
      printf 'subjectAltName=%s\n' "$san" >"$tls/name-$case.ext"
    fi
    openssl req "${key[@]}" -keyout "$tls/name-$case.key" -out "$tls/name-$case.csr" -subj "/CN=$cn" 2>/dev/null
    openssl x509 -req -in "$tls/name-$case.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial \
      -days 3650 -extfile "$tls/name-$case.ext" -out "$tls/name-$case.pem" 2>/dev/null
  done < <(name_case_lines "$name_cases")
}

start() {
  mkdir -p "$dir/www" "$dir/tmp"
  stop_quietly
  local attempt port
  # Another program may take the free port between the look and the bind.
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    write_conf "$port"
    write_tls_conf "$port"
    rm -f "$dir/port"
    if "$nginx" -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" 2>>"$dir/start.log"; then
      echo "$port" >"$dir/port"
      return 0
    fi
  done
  echo "nginx_peer: nginx did not start; see $dir/start.log and $dir/error.log" >&2
  exit 1
}

fixture() {
  mkdir -p "$dir/www"
  local www=$dir/www
  [ -s "$www/pattern-100000.bin" ] || head -c 100000 /dev/urandom >"$www/pattern-100000.bin"
  [ -s "$www/pattern-3m.bin" ] || head -c $((3 * 1024 * 1024 + 4321)) /dev/urandom >"$www/pattern-3m.bin"
  local size=$((2 * 1024 * 1024 * 1024 + 12345))
  if [ ! -f "$www/sparse-2g.bin" ] || [ "$(stat -c %s "$www/sparse-2g.bin")" -ne "$size" ]; then
    rm -f "$www/sparse-2g.bin"
    truncate -s "$size" "$www/sparse-2g.bin"
    # Marks on both sides of the 2 GiB line and at the two ends.
    local marks=(0 1000000007 2147483632 2147483648 $((size - 16)))
    : >"$www/sparse-2g.marks"
    for at in "${marks[@]}"; do
      printf 'MARK%012d' "$at" | dd of="$www/sparse-2g.bin" bs=1 seek="$at" conv=notrunc status=none
      echo "$at" >>"$www/sparse-2g.marks"
    done
  fi
  cat >"$dir/server-limited.conf" <<CONF
location /limited/ {
  alias $www/;
  limit_rate 1m;
}
location /first-slow/ {
  alias $www/;
  limit_rate \$peer_first_rate;
}
CONF
  cat >"$dir/http-first-slow.conf" <<CONF
map \$http_range \$peer_first_rate {
  "" 100k;
  ~^bytes=0- 100k;
  default 0;
}
CONF
  make_certificates
  start
}

stop_quietly() {
  [ -f "$dir/nginx.pid" ] || return 0
  local pid
  pid=$(cat "$dir/nginx.pid" 2>/dev/null || true)
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || { rm -f "$dir/nginx.pid"; return 0; }
  "$nginx" -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" -s quit 2>/dev/null || kill -QUIT "$pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
}

case $cmd in
  start) start ;;
  fixture) fixture ;;
  certificates) make_certificates ;;
  stop) stop_quietly; rm -f "$dir/port" ;;
  *) echo "nginx_peer: unknown command '$cmd'" >&2; exit 2 ;;
esac
