#!/usr/bin/env bash
# Creates the build folder's Wine prefix that TARVO_PREFIX names (see wine-env.sh), once:
#   wine-prefix.sh [--fresh] [null|x11]
# null (default): windows work without a screen; x11: real pixels under Xvfb. --fresh makes it
# anew. Only a folder that this script made (it holds .tarvo-prefix) is ever deleted or set up
# again; any other folder that holds files is left as it is and refused.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"

fresh=0
if [ "${1:-}" = "--fresh" ]; then fresh=1; shift; fi
driver=${1:-null}

# wine-env.sh has pointed WINEPREFIX into the build folder.
own_prefix=$WINEPREFIX
owner_marker="$own_prefix/.tarvo-prefix"
# Prefixes made before the owner's marker carry only their display driver's.
made_here() {
  [ -f "$owner_marker" ] || [ -f "$own_prefix/.tarvo-null" ] || [ -f "$own_prefix/.tarvo-x11" ]
}
if [ -d "$own_prefix" ] && ! made_here && [ -n "$(ls -A "$own_prefix")" ]; then
  echo "wine-prefix.sh: $own_prefix holds files but was not made by this script (no .tarvo-prefix):" \
       "left as it is; move it away to have the prefix made there" >&2
  exit 1
fi
if [ "$fresh" -eq 1 ] && made_here; then
  wineserver -k 2>/dev/null || true
  rm -rf "$own_prefix"
fi
marker="$own_prefix/.tarvo-$driver"
if [ -f "$marker" ]; then
  exit 0
fi

mkdir -p "$own_prefix"
touch "$owner_marker"
wine64 wineboot -i >/dev/null 2>&1
wineserver -w

font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
cp "$font" "$own_prefix/drive_c/windows/Fonts/"

reg=$(mktemp --suffix=.reg)
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n'
  if [ "$driver" = "null" ]; then
    printf '"Graphics"="null"\r\n\r\n'
  else
    printf '"Graphics"=-\r\n\r\n'
  fi
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]\r\n"winemenubuilder.exe"=""\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\r\n'
  printf '"WenQuanYi Micro Hei (TrueType)"="wqy-microhei.ttc"\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
  for face in "微软雅黑" "Microsoft YaHei" "宋体" "SimSun" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma"; do
    printf '"%s"="WenQuanYi Micro Hei"\r\n' "$face"
  done
  printf '\r\n'
} | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } > "$reg"
wine64 regedit /S "$(wine64 winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
wineserver -w
rm -f "$reg" "$own_prefix/.tarvo-null" "$own_prefix/.tarvo-x11"
touch "$marker"
