# Sourced: the environment every Wine run of the project uses. The prefix is always one of the
# build folder's own, whatever WINEPREFIX the caller has exported (that one may be a user's own
# Wine installation): TARVO_PREFIX names which (a folder name; wineprefix when unset).
export PATH="/usr/lib/wine:$PATH"
export TARVO_PREFIX=${TARVO_PREFIX:-wineprefix}
case $TARVO_PREFIX in
  */* | .*)
    echo "wine-env.sh: TARVO_PREFIX names a folder of the build folder, not a path: $TARVO_PREFIX" >&2
    return 1
    ;;
esac
export WINEPREFIX="${BUILD_DIR:-$(pwd)/build}/$TARVO_PREFIX"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# ANSI code page 936 (GBK) inside Wine.
export LC_ALL=zh_CN.UTF-8 2>/dev/null
