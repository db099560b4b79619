#!/bin/bash
# Runs a program of the Windows build under wine (64-bit), in a wine prefix of the
# project's own (build-windows/wine, or $KESTRION_WINEPREFIX), made quietly
# on first use without the .NET and HTML add-ons, with SDL2.dll's folder on
# the search path:  scripts/windows-wine.sh PROGRAM.exe [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${KESTRION_WINEPREFIX:-$here/build-windows/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEPATH="${KESTRION_WINE_DLLS:-$here/build-windows/deps/bin}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    # One first start at a time makes the prefix; the others wait for it.
    exec 9> "$WINEPREFIX.lock"
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || DISPLAY= wine wineboot --init > /dev/null 2>&1 || true
    wineserver --wait 2> /dev/null || true
    exec 9>&-
fi
exec wine "$@"
