# Sourced by the end-to-end scripts.  copy_game SRC DEST puts a fresh copy of
# the game directory's data files into DEST (created), without the program
# and without the files a run writes, so that every run starts clean.
# E2E_DIR is this folder, where the scripts' Python checks find screenshot.py.
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export E2E_DIR
copy_game() {
    mkdir -p "$2"
    find "$1" -maxdepth 1 -type f ! -name kestrion ! -name kestrion.cfg ! -name kestrion.dat \
        ! -name debug.out ! -name kestrion.prn ! -name '.*' -exec cp {} "$2/" \;
}
