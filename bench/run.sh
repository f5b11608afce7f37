#!/usr/bin/env bash
# Builds the project and runs every benchmark under Wine on a virtual display (Xvfb), in a Wine
# prefix of their own; prints each figure beside its floor, the ratio and the target:
#   BUILD_DIR=... bench/run.sh [--only netbar|web|gate|start|signin] [--rounds N]
#                             [--start-against release-folder]...  (see benchmarks.py)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

"$root/scripts/build.sh"
# The cold start times what users run: the stripped files of the release.
export TARVO_RELEASE_DIR=$BUILD_DIR/release-bench
"$root/scripts/release.sh" --no-build "$TARVO_RELEASE_DIR" >/dev/null
export TARVO_PREFIX=wineprefix-bench
# shellcheck source=../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
"$root/scripts/wine-prefix.sh" x11
# Xvfb runs no window manager: a window left to one would wait out Wine's 2 s time-out for the
# manager's answer each time it hides, as the sign-in dialog does before the main window comes.
wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
export TARVO_BINARY_DIR=$BUILD_DIR TARVO_SOURCE_DIR=$root TARVO_WINE64=/usr/lib/wine/wine64

trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -k 2>/dev/null || true
xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$here/benchmarks.py" "$@"
