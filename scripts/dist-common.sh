# shellcheck shell=bash disable=SC2034
# Sourced by the scripts that make the downloads (scripts/dist.sh,
# scripts/package-*.sh), with $root set to the source tree.

# dist_args [--check] [OUTDIR [JOBS]]: the scripts' arguments; --check
# (check_only) asks only whether the tools are there, OUTDIR (out) is where
# the artifact goes (dist/), JOBS (jobs) how many compilers run at once.
dist_args() {
    check_only=""
    if [ "${1:-}" = --check ]; then
        check_only=1
        shift
    fi
    out=${1:-$root/dist}
    jobs=${2:-$(nproc)}
}

# need COMMAND PACKAGE ARTIFACT: stops, naming what is missing, when COMMAND
# is not there.
need() {
    command -v "$1" > /dev/null 2>&1 && return 0
    echo "missing: $1 (package $2), needed for $3; scripts/install-deps.sh package installs the package tools" >&2
    exit 1
}

dist_version() {
    sh "$root/scripts/dist-version.sh"
}

# copy_source_tree DEST: the source tree's files into DEST as they are in the
# working tree (every file git does not ignore), with a VERSION file that
# carries the version and its date to a copy without git.  Outside git, the
# tree as it stands, without build folders and downloads.
copy_source_tree() {
    local dest=$1
    if git -C "$root" rev-parse --show-toplevel > /dev/null 2>&1 &&
            [ "$(git -C "$root" rev-parse --show-toplevel)" = "$root" ]; then
        (cd "$root" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
            tar --null -T - -cf -) | tar -xf - -C "$dest"
    else
        (cd "$root" && tar --exclude='./build*' --exclude=./dist --exclude=./node_modules -cf - .) | tar -xf - -C "$dest"
    fi
    printf '%s\n%s\n' "$(dist_version)" "$(sh "$root/scripts/dist-version.sh" --date)" > "$dest/VERSION"
}
