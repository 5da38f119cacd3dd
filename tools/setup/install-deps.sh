#!/usr/bin/env bash
# Installs the Debian packages that the builds and the suites need, and the
# zh_CN.UTF-8 locale that Wine needs for code page 936, then the Windows
# ffmpeg.exe and ffprobe.exe of the Windows suites (win-ffmpeg.sh). Does nothing (and
# touches no package list) when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

packages=(
  cmake ninja-build ccache g++ googletest libgtest-dev libgmock-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64 xvfb xauth xdotool x11-utils openbox imagemagick fonts-wqy-microhei locales
  libfltk1.3-dev libpng-dev libjpeg-dev zlib1g-dev libz-mingw-w64-dev
  libssl-dev openssl libsodium-dev nasm ffmpeg nginx python3-pyftpdlib dpkg-dev help2man lintian
  clang libclang-rt-dev autoconf automake libtool
)

# The system services that the packages above bring (the suites run their own
# instances of these servers, never the system's).
service_units=(nginx.service)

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

# npm fetches the Windows ffmpeg.exe and ffprobe.exe of the Windows suites
# (win-ffmpeg.sh); Debian's is installed only where no npm is on the PATH.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  # Servers such as nginx must not start on installation: the suites start
  # their own instances on the loopback address.
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    as_root sh -c "printf '#!/bin/sh\nexit 101\n' > $policy && chmod 755 $policy"
    trap 'as_root rm -f "$policy"' EXIT
  fi
  export DEBIAN_FRONTEND=noninteractive
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # Whether a unit is installed: systemctl answers only where systemd runs,
  # so its file is looked for too.
  unit_installed() {
    systemctl cat "$1" >/dev/null 2>&1 || [ -e "/lib/systemd/system/$1" ] || [ -e "/etc/systemd/system/$1" ]
  }
  # A server package enables its system service on installation; a service
  # that was not there before is disabled again, so the machine keeps only
  # the services it had.
  new_services=()
  for unit in "${service_units[@]}"; do
    unit_installed "$unit" || new_services+=("$unit")
  done
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    -o Dpkg::Use-Pty=0 "${missing[@]}"
  for unit in "${new_services[@]}"; do
    if unit_installed "$unit"; then
      # Apart: without systemd running, "disable --now" fails before it
      # removes the unit's link, and the service would start at the next boot.
      as_root systemctl disable "$unit" >/dev/null 2>&1 || true
      as_root systemctl stop "$unit" >/dev/null 2>&1 || true
    fi
  done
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

# The real Windows ffmpeg.exe and ffprobe.exe that the Windows suites run
# under Wine, into the build tree.
bash "$here/win-ffmpeg.sh" "$here/../../build/win-ffmpeg"
