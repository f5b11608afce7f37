#!/usr/bin/env bash
# Debian packages the build, the Wine harness and the stand-in peers need.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  cmake make ninja-build pkg-config dpkg-dev xz-utils unzip zip
  wine64 xvfb xauth x11-apps imagemagick fonts-wqy-microhei
  python3 python3-cryptography locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine maps Chinese file names only under a generated UTF-8 Chinese locale.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

# Source packages are fetched for the cross-built dependencies, from the mirrors the machine's
# own apt sources name.
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
changed=$($SUDO python3 "$(dirname "$0")/add-deb-src.py")
if [ -n "$changed" ]; then
  $SUDO apt-get update -qq
fi
