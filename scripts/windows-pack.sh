#!/bin/bash
# Packs the Windows build into a zip that needs no installer:
#   scripts/windows-pack.sh GAME_DIR VERSION ZIP
# kestrion-VERSION-windows-x64/ with kestrion.exe and ksnloops.exe (without
# their debugging symbols), SDL2.dll, README.txt (README.md with Windows line
# ends) and the data files in data\.  With the data in a folder of its own,
# the programs' folder holds no game: started from Explorer (whose current
# folder is the program's), the game keeps its files in %APPDATA%\Kestrion.
# The zip is the same bytes for the same build (fixed times, sorted names).
set -euo pipefail
game=$(realpath "$1")
version=$2
zip=$3
here=$(cd "$(dirname "$0")/.." && pwd)
name="kestrion-$version-windows-x64"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/data"
for exe in kestrion.exe ksnloops.exe; do
    x86_64-w64-mingw32-strip -o "$stage/$name/$exe" "$game/$exe"
done
cp "$game/SDL2.dll" "$stage/$name/"
# The data builder's files: all but the programs (and the scripts that start
# them under wine for the tests) and what a run writes.
find "$game" -maxdepth 1 -type f ! -name '*.exe' ! -name '*.dll' ! -name kestrion ! -name ksnloops ! -name '.*' \
    ! -name '*.cfg' ! -name '*.dat' \
    ! -name joystick.ksn ! -name '*.prn' ! -name debug.out ! -name '*.tmp' ! -name '*.wav' ! -name 'kestrion-2*.png' \
    -exec cp {} "$stage/$name/data/" \;
sed 's/\r*$/\r/' "$here/README.md" > "$stage/$name/README.txt"
mkdir -p "$(dirname "$zip")"
python3 - "$stage" "$name" "$zip" <<'PY'
import os, sys, zipfile
stage, name, out = sys.argv[1:4]
tmp = out + ".tmp"
with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for root, dirs, files in os.walk(os.path.join(stage, name)):
        dirs.sort()
        for f in sorted(files):
            path = os.path.join(root, f)
            info = zipfile.ZipInfo(os.path.relpath(path, stage).replace(os.sep, "/"), (1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as src:
                z.writestr(info, src.read())
os.replace(tmp, out)
PY
echo "Packed $zip ($(du -k "$zip" | cut -f1) KB)"
