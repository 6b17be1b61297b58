#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the project needs.
# Safe to run again: when everything is present it does nothing.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  # network driver: event loop
  libuv1-dev
  # signal processing: FFT
  libfftw3-dev
  # desktop shell
  qt6-base-dev libqt6opengl6-dev
  # display control: OpenGL 1.x, GLU, off-screen context, fonts
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libosmesa6-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core
  libpng-dev
  # a real window without a display, and screenshots of it
  xvfb xauth x11-apps imagemagick
  # the soak runs and their checker
  python3
  # another X client that reads the clipboard, for the display copy's test
  xclip
  # finds the program's mapped windows, for the hidden start's test of velmora -u
  xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
