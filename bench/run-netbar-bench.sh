#!/usr/bin/env bash
# Builds and runs the netbar-list benchmark under Wine on a virtual display (Xvfb), in the
# X11 prefix the pixel tests use: BUILD_DIR=... bench/run-netbar-bench.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

"$root/scripts/build.sh"
# shellcheck source=../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
export WINEPREFIX=$BUILD_DIR/wineprefix-x11 LC_ALL=zh_CN.UTF-8 WINEDEBUG=-all
"$root/scripts/wine-prefix.sh" x11
cd "$BUILD_DIR/bench"
xvfb-run -a -s "-screen 0 1280x1024x24" wine64 NetbarListBench.exe
wineserver -k 2>/dev/null || true
