#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make deb: the binary package velmora_VERSION_amd64.deb, built by Debian's own tools
# (dpkg-buildpackage with debian/rules and debhelper) from a copy of the source tree in
# OUT (default build-deb/), where the package lands. A second run reuses the copy's build
# folder, so only what changed is built again and only changed puzzles are cut again.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${OUT:-$here/build-deb}

# The packaging tools; the build dependencies are make deps' (debian/control lists them too).
tools=(dpkg-dev debhelper fakeroot)
missing=()
for p in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
stage=$OUT/velmora-$version
mkdir -p "$stage"
# The copy: the files git knows (committed or not) and new ones it does not ignore; the
# build folder of the last run stays.
find "$stage" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
if git -C "$here" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$here" && git ls-files -z -c -o --exclude-standard | xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar -C "$stage" -xf -
else
    (cd "$here" && tar --exclude='./build*' --exclude='./.git' -cf - .) | tar -C "$stage" -xf -
fi

rm -f "$OUT"/velmora_"$version"_*.deb "$OUT"/velmora_"$version"_*.changes "$OUT"/velmora_"$version"_*.buildinfo
(cd "$stage" && dpkg-buildpackage -b -nc --no-sign -J"${JOBS:-$(nproc)}")
deb=$OUT/velmora_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[ -f "$deb" ] || { echo "make deb: no $deb" >&2; exit 1; }
echo "make deb: $deb ($(du -h "$deb" | cut -f1), $(dpkg-deb -c "$deb" | wc -l) paths)"
