#!/usr/bin/env bash
# Installs what the build needs, cross-builds the dependencies (cached) and builds
# every deliverable and test into BUILD_DIR (default: build/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
jobs=${JOBS:-$(nproc)}

"$here/install-packages.sh"
deps_prefix=$("$here/build-deps.sh" | tail -n 1)

cmake -S "$root" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DTARVO_DEPS_PREFIX="$deps_prefix" >/dev/null
cmake --build "$BUILD_DIR" -j"$jobs"
