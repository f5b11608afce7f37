#!/usr/bin/env bash
# Starts the built console under Wine (under Xvfb when there is no display) through its upgrade
# launcher, against stand-ins for every outside service on 127.0.0.1 (tests/peers/demo_peers.py;
# see README). The stand-ins end when the console ends; SIGTERM or Ctrl-C ends the console, every
# program of the demo's prefix and the stand-ins.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

# A prefix of the demo's own: the pixel tests end every program of theirs as they finish.
export TARVO_PREFIX=wineprefix-demo
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"
"$here/wine-prefix.sh" x11

# A demo installation: the deliverables, and the probe program in place of each remote tool.
demo="$BUILD_DIR/demo"
rm -rf "$demo"
mkdir -p "$demo/vorpa"
cp "$BUILD_DIR"/console/{TesselMgr.exe,KQCEF2.dll,libcef.dll} "$BUILD_DIR/qrsignin/scansign.dll" \
   "$BUILD_DIR/launcher/TesselMgrLauncher.exe" "$root/launcher/small.ico" "$demo/"
probe="$BUILD_DIR/tests/RemoteToolProbe.exe"
cp "$probe" "$demo/tvnviewer.exe"
cp "$probe" "$demo/vorpa/vorpaclient.exe"
cp "$probe" "$WINEPREFIX/drive_c/windows/system32/mstsc.exe"
# The probes show what they were asked to do until they are closed.
export TARVO_PROBE_WINDOW=1

/usr/bin/python3 "$root/tests/peers/demo_peers.py" --folder "$demo" &
peers=$!
trap 'kill "$peers" 2>/dev/null || true; wait "$peers" 2>/dev/null || true' EXIT
while [ ! -f "$demo/settings.ini" ]; do
  if ! kill -0 "$peers" 2>/dev/null; then
    echo "demo.sh: the stand-in services did not start (see above)" >&2
    exit 1
  fi
  sleep 0.2
done

# The launcher starts the console and does not wait for it; a console that restarts itself
# (account switch, self-update) is another process: wait for the prefix's last program.
start='wine64 "$1"; wineserver -w'
if [ -n "${DISPLAY:-}" ]; then
  bash -c "$start" demo "$demo/TesselMgrLauncher.exe" &
else
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$start" demo "$demo/TesselMgrLauncher.exe" &
fi
console=$!
# Run in the background and waited for, so that a signal is handled at once: the console and what
# it started live in the demo's prefix (no longer children of this script), so the prefix's
# programs end with it; then the EXIT trap ends the stand-ins.
stop_console() {
  wineserver -k 2>/dev/null || true
  wait "$console" 2>/dev/null || true
  exit "$1"
}
trap 'stop_console 130' INT
trap 'stop_console 143' TERM
wait "$console"
