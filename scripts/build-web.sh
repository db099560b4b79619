#!/bin/sh
# Builds the browser version: configures the emscripten tree (once) and
# builds the node binary of the headless host and the web page, whose data
# files come from the native build's game directory.
# Usage: scripts/build-web.sh NATIVE-BUILD WEB-BUILD JOBS [CMAKE_ARGS]
set -e
native=$(cd "$1" && pwd)
web=$2
jobs=${3:-2}
werror=OFF
case "${4:-}" in *KESTRION_WERROR=ON*) werror=ON ;; esac

# Debian's emscripten runs its JavaScript tools with the system's node, which
# finds Debian's node modules (acorn) only when told where they are.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH
# Its port cache is frozen (nothing can be fetched or built into it), so the
# build uses no ports: the page has its own host instead of a window library.
config="-DCMAKE_BUILD_TYPE=Release -DKESTRION_WERROR=$werror -DKESTRION_DATA_DIR=$native/game -DKESTRION_WEB_OUT=$native/web"
config="$config -DKESTRION_WEB_ICONS=$native/web-icons"
stamp="$web/.make-configuration"
if [ ! -f "$web/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$config" ]; then
    # shellcheck disable=SC2086
    emcmake cmake -S . -B "$web" $config
    printf '%s\n' "$config" > "$stamp"
fi
cmake --build "$web" -j "$jobs"
