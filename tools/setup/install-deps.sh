#!/usr/bin/env bash
# Installs the Debian packages that the builds and the suites need, and the
# zh_CN.UTF-8 locale that Wine needs for code page 936. Does nothing (and
# touches no package list) when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ googletest libgtest-dev libgmock-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64 xvfb xauth xdotool x11-utils openbox imagemagick fonts-wqy-microhei locales
  libfltk1.3-dev libpng-dev libjpeg-dev zlib1g-dev libz-mingw-w64-dev
  libcurl4-openssl-dev libsodium-dev nasm ffmpeg nginx python3-pyftpdlib vsftpd dpkg-dev
  autoconf automake libtool
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "install-deps: root rights are needed for: $*" >&2
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  # Servers such as nginx and vsftpd must not start on installation: the
  # suites start their own instances on the loopback address.
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    as_root sh -c "printf '#!/bin/sh\nexit 101\n' > $policy && chmod 755 $policy"
    trap 'as_root rm -f "$policy"' EXIT
  fi
  export DEBIAN_FRONTEND=noninteractive
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    -o Dpkg::Use-Pty=0 "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf8'; then
  echo "install-deps: generating the zh_CN.UTF-8 locale"
  if grep -q '^# *zh_CN\.UTF-8 UTF-8' /etc/locale.gen; then
    as_root sed -i 's/^# *\(zh_CN\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^zh_CN\.UTF-8 UTF-8' /etc/locale.gen; then
    as_root sh -c 'echo "zh_CN.UTF-8 UTF-8" >> /etc/locale.gen'
  fi
  as_root locale-gen
fi
