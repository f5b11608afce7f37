#!/usr/bin/env bash
# Builds everything and runs every test under Wine in a fresh prefix.
# Extra arguments go to ctest (for example -R foundation_).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

"$here/build.sh"
# The tests' prefix (TARVO_WINEPREFIX in cmake/Tarvo.cmake).
export TARVO_PREFIX=wineprefix
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"
"$here/wine-prefix.sh" --fresh null

# A persistent wineserver keeps Wine's helper processes from holding CTest's pipes open.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine64 wineboot >/dev/null 2>&1 || true
# The desktop process starts now, holding no test's output (see tests/helpers/DesktopKeeper.cpp).
keeper_out="$BUILD_DIR/desktop-keeper.out"
: > "$keeper_out"
wine64 "$BUILD_DIR/tests/DesktopKeeper.exe" </dev/null >"$keeper_out" 2>&1 &
for _ in $(seq 600); do
  grep -q ready "$keeper_out" && break
  sleep 0.1
done
grep -q ready "$keeper_out" || { echo "the desktop keeper did not start" >&2; exit 1; }

cd "$BUILD_DIR"
ctest --output-on-failure -j"${JOBS:-$(nproc)}" "$@"
