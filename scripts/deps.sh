#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the project needs, skipping those already present.
set -euo pipefail
packages=(
  build-essential cmake pkg-config make
  python3   # scripts/far_writes.py, the check that no folder writes another's record
  libsdl2-dev libx11-dev libgl-dev libegl-dev libgl1-mesa-dri mesa-utils
  libpng-dev zlib1g-dev libfreetype-dev
  libogg-dev libvorbis-dev
  libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick x11-utils
  desktop-file-utils appstream
  python3
  fonts-wine fonts-liberation
  plasma-workspace-wallpapers mate-backgrounds lomiri-wallpapers-16.04 lomiri-wallpapers-20.04
  lxqt-themes endless-sky-data
  # make fuzz: clang 14 and its libFuzzer runtime (libclang_rt.fuzzer, with the sanitizers)
  clang-14 libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
