# Sourced: the environment every Wine run of the project uses.
# Callers may set WINEPREFIX first; the default lives in the build directory.
export PATH="/usr/lib/wine:$PATH"
export WINEPREFIX=${WINEPREFIX:-${BUILD_DIR:-$(pwd)/build}/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# ANSI code page 936 (GBK) inside Wine.
export LC_ALL=zh_CN.UTF-8 2>/dev/null
