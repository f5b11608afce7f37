#!/usr/bin/env bash
# Builds everything and starts the console under Wine (under Xvfb when there is no display).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

"$here/build.sh"
export WINEPREFIX=${WINEPREFIX:-$BUILD_DIR/wineprefix-x11}
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"
"$here/wine-prefix.sh" x11

console="$BUILD_DIR/console/TesselMgr.exe"
if [ -n "${DISPLAY:-}" ]; then
  wine64 "$console" "$@"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" wine64 "$console" "$@"
fi
