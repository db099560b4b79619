#!/bin/bash
# The README's set-up on a fresh minimal Debian 12: makes a root with
# `debootstrap --variant=minbase bookworm`, clones the committed branch into
# it and there, as root in a chroot, runs the README's set-up line, then
# `make play` for a few seconds (its window on an Xvfb server of this script),
# then `make test`.  It prints the time of each step, what each set of
# scripts/install-deps.sh would install on the fresh root (download and disk
# space, as apt reckons them) and the disk space each step took.
#
# Run by hand, as root, on a Debian or Ubuntu machine with network access to
# a Debian mirror: it takes about 9 minutes on 15 cores (longer on fewer)
# and 5 GiB, more than CI has to spare, so CI does not run it.
#   scripts/fresh-root-test.sh ROOT [MIRROR]
# ROOT is made when it does not hold a system yet (an existing one is used
# again, and so is its clone: delete it for a truly fresh run); MIRROR defaults to the Debian
# mirror this machine's apt uses.  WEB=0 in the environment leaves the
# browser version out of `make test`; STEPS (default "play test") chooses
# the steps after the set-up line; HOST_CA=1 is for networks that need this
# machine's own certificate authorities (below).  Everything it mounts it unmounts again.
set -euo pipefail
root=${1:?usage: scripts/fresh-root-test.sh ROOT [MIRROR]}
repo=$(cd "$(dirname "$0")/.." && pwd)
WEB=${WEB:-1}
STEPS=${STEPS:-play test}
[ "$(id -u)" = 0 ] || { echo "fresh-root-test.sh: run it as root (debootstrap and chroot need it)" >&2; exit 1; }

# The mirror of this machine's apt: the first Debian archive (not the
# security one) of its sources, one-line or deb822.
host_mirror() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '/^deb / {for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) {print $i; break}}
             /^URIs:/ {print $2}' | grep -v security | head -1 || true
}
mirror=${2:-$(host_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}

now() { date +%s.%N; }
took() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.0f s", b - a}'; }
# Disk space of the root's installed packages (dpkg's count) and of the
# whole root, in MiB.
pkg_mib() { chroot "$root" dpkg-query -W -f='${Installed-Size}\n' | awk '{s += $1} END {printf "%.0f", s / 1024}'; }
root_mib() { du -sxm "$root" | cut -f1; }
report=()
note() { echo "== $*"; report+=("$*"); }

command -v debootstrap >/dev/null || { apt-get update -qq; apt-get install -y -qq debootstrap; }
if [ ! -f "$root/etc/debian_version" ]; then
    t=$(now)
    debootstrap --variant=minbase bookworm "$root" "$mirror"
    note "debootstrap: $(took "$t")"
fi

mounts=()
cleanup() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
bind() { mkdir -p "$root$2"; mount "${@:3}" "$1" "$root$2"; mounts+=("$root$2"); }
bind proc /proc -t proc
bind sysfs /sys -t sysfs
bind /dev /dev --bind
bind devpts /dev/pts -t devpts
bind tmpfs /dev/shm -t tmpfs
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The window goes to an X server of this script's own, reached through its
# socket folder: the root needs no X server of its own for `make play`.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
mkdir -p "$root/tmp/.X11-unix"
bind /tmp/.X11-unix /tmp/.X11-unix --bind

# The committed branch, as a clone would have it (an existing clone in the
# root is used again, as for `make test` after `make play`).
branch=$(git -C "$repo" rev-parse --abbrev-ref HEAD)
rm -rf "$root/root/origin.git"
git clone -q --bare --branch "$branch" "$repo" "$root/root/origin.git"

in_root() {
    chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root TERM=dumb LANG=C.UTF-8 DISPLAY="$display" bash -ec "$1"
}

# The README's set-up line, then the clone.
before=$(pkg_mib); before_root=$(root_mib)
t=$(now)
in_root "apt-get update && apt-get install -y git make"
if [ -d "$root/root/kestrion" ]; then
    in_root "git -C /root/kestrion pull -q --ff-only"
else
    in_root "git clone -q /root/origin.git /root/kestrion"
fi
note "set-up line and clone: $(took "$t"), $(( $(pkg_mib) - before )) MiB of packages, root $before_root -> $(root_mib) MiB"

# HOST_CA=1: the root also trusts the certificate authorities added to this
# machine's (/usr/local/share/ca-certificates), for a network whose TLS goes
# through a proxy of its own (npm fetches the browser tests' driver).
if [ "${HOST_CA:-0}" = 1 ] && ls /usr/local/share/ca-certificates/*.crt >/dev/null 2>&1; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
    in_root "update-ca-certificates > /dev/null"
fi

# What each set would add on the fresh root, as apt reckons it.
sizes() {
    in_root "cd /root/kestrion && apt-get install --assume-no \$(scripts/install-deps.sh --print $*) 2>&1" |
        grep -E "^(Need to get|After this operation)" | tr '\n' ' ' || true
}
for sets in "play" "play test" "play web" "play test web" "play test bench" "play fuzz" "all"; do
    note "sets '$sets': $(sizes "$sets")"
done

for step in $STEPS; do
    before=$(pkg_mib); before_root=$(root_mib)
    t=$(now)
    case $step in
        # Five seconds of machine time from the logo on: the window opens,
        # plays and closes by itself.
        play)
            # The game's window must show on the X server meanwhile.
            rm -f "$root/root/window-seen"
            if command -v xdotool >/dev/null; then
                (for _ in $(seq 600); do
                     if DISPLAY=$display xdotool search --name '^Kestrion' >/dev/null 2>&1; then
                         touch "$root/root/window-seen"; break
                     fi
                     sleep 0.5
                 done) &
                watcher=$!
            fi
            in_root "cd /root/kestrion && make play ARGS='--seconds 5'"
            if [ -n "${watcher:-}" ]; then
                kill "$watcher" 2>/dev/null || true
                [ -f "$root/root/window-seen" ] || { echo "make play: no Kestrion window showed" >&2; exit 1; }
                note "make play: its window showed on the X server"
            fi
            ;;
        test) in_root "cd /root/kestrion && make test WEB=$WEB" ;;
        *) echo "unknown step $step" >&2; exit 2 ;;
    esac
    note "make $step: $(took "$t"), $(( $(pkg_mib) - before )) MiB of packages, root $before_root -> $(root_mib) MiB"
done

echo
echo "Summary (mirror $mirror):"
printf '  %s\n' "${report[@]}"
