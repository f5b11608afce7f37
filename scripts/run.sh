#!/usr/bin/env bash
# Builds everything and starts the console under Wine (under Xvfb when there is no display),
# signed in against the stand-in web service in demo mode on 127.0.0.1 (see README).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

"$here/build.sh"
export WINEPREFIX=${WINEPREFIX:-$BUILD_DIR/wineprefix-x11}
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"
"$here/wine-prefix.sh" x11

# A demo installation: the deliverables, and the settings.ini that the demo service writes.
demo="$BUILD_DIR/demo"
rm -rf "$demo"
mkdir -p "$demo"
cp "$BUILD_DIR"/console/{TesselMgr.exe,KQCEF2.dll,libcef.dll} "$BUILD_DIR/qrsignin/scansign.dll" "$demo/"

/usr/bin/python3 "$root/tests/peers/demo_web_service.py" --folder "$demo" &
service=$!
trap 'kill "$service" 2>/dev/null || true' EXIT
while [ ! -f "$demo/settings.ini" ]; do
  if ! kill -0 "$service" 2>/dev/null; then
    echo "the demo web service did not start" >&2
    exit 1
  fi
  sleep 0.2
done

if [ -n "${DISPLAY:-}" ]; then
  wine64 "$demo/TesselMgr.exe" "$@"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" wine64 "$demo/TesselMgr.exe" "$@"
fi
