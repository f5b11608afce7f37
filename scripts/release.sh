#!/usr/bin/env bash
# Makes the release folder (default $BUILD_DIR/release):
#   TesselMgr.exe, KQCEF2.dll, scansign.dll, TesselMgrLauncher.exe and libcef.dll, stripped;
#   settings.ini, a commented template without secrets; small.ico for the launcher's shortcut.
# The debug symbols of each binary go to <folder>-symbols/<name>.debug, named in the binary's
# .gnu_debuglink, so that minidumps can still be read. Builds first; --no-build uses the build
# directory as it is.
#   release.sh [--no-build] [folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

build=1
if [ "${1:-}" = "--no-build" ]; then build=0; shift; fi
out=${1:-$BUILD_DIR/release}
symbols="$out-symbols"
[ "$build" -eq 0 ] || "$here/build.sh"

binaries=(
  "$BUILD_DIR/console/TesselMgr.exe"
  "$BUILD_DIR/console/KQCEF2.dll"
  "$BUILD_DIR/console/libcef.dll"
  "$BUILD_DIR/qrsignin/scansign.dll"
  "$BUILD_DIR/launcher/TesselMgrLauncher.exe"
)
for binary in "${binaries[@]}"; do
  if [ ! -f "$binary" ]; then
    echo "release.sh: $binary is missing: build first (scripts/build.sh)" >&2
    exit 1
  fi
done

rm -rf "$out" "$symbols"
mkdir -p "$out" "$symbols"
for binary in "${binaries[@]}"; do
  name=$(basename "$binary")
  x86_64-w64-mingw32-objcopy --only-keep-debug "$binary" "$symbols/$name.debug"
  x86_64-w64-mingw32-strip --strip-all -o "$out/$name" "$binary"
  x86_64-w64-mingw32-objcopy --add-gnu-debuglink="$symbols/$name.debug" "$out/$name"
done
cp "$here/release/settings.ini" "$root/launcher/small.ico" "$out/"
echo "release: $out (symbols: $symbols)"
