#!/usr/bin/env bash
# Installs the Debian packages that building, testing and playing qor need,
# and the extra packages named as arguments (the Windows and web builds name
# theirs). Idempotent: asks apt only for what is missing. Run as root or with
# sudo.
#   setup.sh [PACKAGE ...]
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  libcairo2-dev libpango1.0-dev libpng-dev
  fonts-league-spartan fonts-bebas-neue fonts-comic-neue fonts-dejavu-core
  libsdl2-dev libsdl2-mixer-dev libpulse-dev
  libmp3lame-dev libflac-dev ffmpeg
  xvfb xauth x11-utils libx11-dev pulseaudio pulseaudio-utils
  clang libclang-rt-dev
)

packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "qor setup: installing ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
