#!/usr/bin/env bash
# make-dist.sh: release builds of both programs (-O2, stripped) and the two
# artefacts a person downloads, in dist/:
#   muxbrisk-VERSION-win64.zip   muxbrisk.exe, the console programs, a README
#   muxbrisk_VERSION_amd64.deb   the Linux programs, menu entry, icons, man pages
# The release trees are build/linux-release and build/win-release; the
# suites' Debug trees are not touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
here=$root/packaging
jobs=${MUXBRISK_JOBS:-2}
version=$(sed -n 's/^project(muxbrisk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
dist=$root/dist
stage=$root/build/dist-stage

step() { echo "make-dist: $*"; }

step "Linux release build"
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$jobs" --target muxbrisk muxbrisk-cli muxbrisk-batch layoutc
linux=$root/build/linux-release

step "Windows release build"
bash tools/setup/win-sysroot.sh build/win-sysroot
cmake --preset windows-release -DMUXBRISK_HOST_LAYOUTC="$linux/tools/layoutc/layoutc" >/dev/null
cmake --build --preset windows-release -j "$jobs" --target muxbrisk muxbrisk-cli
win=$root/build/win-release

rm -rf "$stage"
mkdir -p "$stage" "$dist"

step "muxbrisk-$version-win64.zip"
zip_name=muxbrisk-$version-win64
mkdir -p "$stage/$zip_name"
cp "$win/app/muxbrisk.exe" "$win/app/muxbrisk-cli.exe" "$stage/$zip_name/"
# Notepad reads a UTF-8 text with a byte-order mark and CR LF line ends.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' "$here/README-windows.txt"; } >"$stage/$zip_name/README.txt"
rm -f "$dist/$zip_name.zip"
(cd "$stage" && /usr/bin/python3 - "$zip_name" "$dist/$zip_name.zip" <<'PY'
import os, sys, zipfile
folder, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name in sorted(os.listdir(folder)):
        z.write(os.path.join(folder, name), f"{folder}/{name}")
PY
)

step "muxbrisk_${version}_amd64.deb"
deb=$stage/deb
install -d "$deb/DEBIAN" "$deb/usr/bin" "$deb/usr/lib/muxbrisk" "$deb/usr/share/applications" \
  "$deb/usr/share/man/man1" "$deb/usr/share/doc/muxbrisk"
install -m 755 "$linux/app/muxbrisk" "$linux/app/muxbrisk-cli" "$deb/usr/bin/"
install -m 755 "$linux/app/muxbrisk-batch" "$deb/usr/lib/muxbrisk/"
install -m 644 "$here/muxbrisk.desktop" "$deb/usr/share/applications/"
for size in 16 24 32 48 64 128; do
  dir=$deb/usr/share/icons/hicolor/${size}x${size}/apps
  install -d "$dir"
  convert "app/layouts/pictures/app.ico[0]" -resize "${size}x${size}" -strip "PNG32:$dir/muxbrisk.png"
  chmod 644 "$dir/muxbrisk.png"
done
# Man pages from the programs' own --help, so they never drift apart.
help2man -N --version-string="$version" -n "compose and run ffmpeg muxing commands" \
  "$deb/usr/bin/muxbrisk" >"$stage/muxbrisk.1"
help2man -N --version-string="$version" -n "the console companion of Muxbrisk" \
  "$deb/usr/bin/muxbrisk-cli" >"$stage/muxbrisk-cli.1"
for page in muxbrisk muxbrisk-cli; do
  gzip -9n <"$stage/$page.1" >"$deb/usr/share/man/man1/$page.1.gz"
  chmod 644 "$deb/usr/share/man/man1/$page.1.gz"
done
install -m 644 "$here/copyright" "$deb/usr/share/doc/muxbrisk/copyright"
gzip -9n <"$here/changelog" >"$deb/usr/share/doc/muxbrisk/changelog.gz"
chmod 644 "$deb/usr/share/doc/muxbrisk/changelog.gz"

# The libraries the programs link, as dpkg-shlibdeps finds them; the ones
# they load on first use, which it cannot see: OpenSSL's libssl and
# libcrypto (https downloads and https page fetches), both in libssl3; and
# ffmpeg, which every job runs.
mkdir -p "$stage/shlibs/debian"
printf 'Source: muxbrisk\n\nPackage: muxbrisk\nArchitecture: amd64\n' >"$stage/shlibs/debian/control"
shlibs=$(cd "$stage/shlibs" && dpkg-shlibdeps -O "$deb/usr/bin/muxbrisk" "$deb/usr/bin/muxbrisk-cli" \
  "$deb/usr/lib/muxbrisk/muxbrisk-batch" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$deb" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$shlibs, libssl3, ffmpeg/" \
  "$here/control.in" >"$deb/DEBIAN/control"
(cd "$deb" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 644 "$deb/DEBIAN/control" "$deb/DEBIAN/md5sums"
find "$deb" -type d -exec chmod 755 {} +
rm -f "$dist/muxbrisk_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$deb" "$dist/muxbrisk_${version}_amd64.deb" >/dev/null

step "lintian"
lintian --fail-on error \
  "$dist/muxbrisk_${version}_amd64.deb" || { echo "make-dist: lintian found errors" >&2; exit 1; }

ls -l "$dist"
