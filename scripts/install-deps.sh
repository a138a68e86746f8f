#!/usr/bin/env bash
# Installs the Debian packages Quilltone needs to build, run and test.
# This is the only list of them. Safe to run again: it asks apt only for what is missing.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config make
  juce-modules-source
  libjack-jackd2-dev libasound2-dev
  ladspa-sdk libmuparser-dev vamp-plugin-sdk
  libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev
  libmimalloc-dev   # the allocator the program links (not in sanitizer builds)
  libgtest-dev libgmock-dev libbenchmark-dev
  ccache
  librsvg2-bin   # rsvg-convert draws the program's pictures from their SVG sources
  python3 espeak-ng sox   # the factory sounds are made at build time
  # run
  xvfb xauth fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 jackd2
  # tests
  imagemagick x11-utils cmt libasound2-plugins xdotool
  libgmp-dev   # the reference the automata's big-integer tests compare with
  btrfs-progs   # the recorder's tests fill a copy-on-write disk (a btrfs image)
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "error: these packages are missing and this user can neither run apt-get nor sudo:" >&2
  echo "  ${missing[*]}" >&2
  echo "Install them as root, then run this again." >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  # The package lists may be stale or absent on a fresh machine.
  "${SUDO[@]}" apt-get update
  "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
