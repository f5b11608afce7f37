#!/usr/bin/env bash
# Builds everything and starts the demo: the console under Wine against stand-ins for every outside
# service (scripts/demo.sh; see README).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

"$here/build.sh"
exec "$here/demo.sh"
