#!/bin/bash
# Inputs that must neither destroy a file nor hold the run, on real files:
# --record onto a device node, a pipe, a folder or through links; --script
# and --replay of endless or special files; journal times past the longest
# run; the debug log named after the game's own files; the window's settings
# file as a pipe or with terminal escapes; a BLASTER of 100 KB; and the drum
# loop player's long bars, long loops and eleven loops.  Each gives its
# message and status, and every other file stays as it was.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
cd "$WORK"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# expect STATUS PATTERN -- command...: the status, and one line on standard
# error holding PATTERN (a fixed string), within 20 s.
expect() {
    local want=$1 pattern=$2
    shift 3
    local status=0
    timeout 20 "$@" > "$WORK/stdout" 2> "$WORK/stderr" || status=$?
    if [ "$status" != "$want" ]; then
        bad "$* -> status $status, wanted $want"; cat "$WORK/stderr"
    elif ! grep -qF -- "$pattern" "$WORK/stderr"; then
        bad "$* -> message '$(cat "$WORK/stderr")' lacks '$pattern'"
    elif [ "$(wc -l < "$WORK/stderr")" != 1 ]; then
        bad "$* -> message is not one line"; cat "$WORK/stderr"
    fi
}

# What is in a folder, each entry with its kind and contents.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%p %y %l\n' | sort && find . -type f -exec md5sum {} + | sort)
}

copy_game "$GAME_DIR" game
printf 'wait 2s\nexit\n' > short.txt
run_game --dir "$WORK/game" --script short.txt  # the game's own saved files are there now

# --- --record writes only over a regular file, through links -----------------
mkdir rec rec/folder
mkfifo rec/fifo
ln -s fifo rec/to-fifo
ln -s /dev/null rec/to-null
ln -s loop-b rec/loop-a
ln -s loop-a rec/loop-b
targets="fifo to-fifo to-null folder loop-a"
if [ "$(id -u)" = 0 ] && mknod rec/null c 1 3; then targets="$targets null"; else echo "(not root: no device node)"; fi
before=$(snapshot rec)
for t in $targets; do
    expect 2 "rec/$t: cannot record the journal there" -- \
        "$KESTRION" --headless --dir "$WORK/game" --script short.txt --record "$WORK/rec/$t"
done
[ "$(snapshot rec)" = "$before" ] || { bad "--record changed its folder"; diff <(echo "$before") <(snapshot rec); }
expect 2 "cannot record the journal there: no such folder" -- \
    "$KESTRION" --headless --dir "$WORK/game" --script short.txt --record "$WORK/no-folder/j"

echo "an old journal" > rec/real.journal
ln -s real.journal rec/link
run_game --dir "$WORK/game" --script short.txt --record "$WORK/rec/link"
[ -L rec/link ] && [ "$(readlink rec/link)" = real.journal ] || bad "the link to the journal was replaced"
head -1 rec/real.journal | grep -qx "kestrion journal 1" || bad "the journal was not written through the link"
[ ! -e rec/real.journal.tmp ] && [ ! -e rec/link.tmp ] || bad "a temporary file was left"

# --- scripts and journals: only regular files; no time past the longest run --
mkfifo in.fifo
for what in script replay; do
    expect 2 "/dev/zero: cannot read the $( [ $what = script ] && echo script || echo journal): not a regular file" -- \
        "$KESTRION" --headless --dir "$WORK/game" --$what /dev/zero
    expect 2 "in.fifo: cannot read the $( [ $what = script ] && echo script || echo journal): not a regular file" -- \
        "$KESTRION" --headless --dir "$WORK/game" --$what in.fifo
done
head='kestrion journal 1\ncalendar 2000-01-01T12:00:00\nrun\n'
for line in '9223372036854775807 key 39' '10 time 99999999999999999999' '721636473601 close'; do
    printf "$head%s\n" "$line" > far.journal
    expect 2 "far.journal:4: a machine time past 721636473600" -- \
        "$KESTRION" --headless --dir "$WORK/game" --replay far.journal
done

# --- the debug log is never one of the game's own files ------------------------
before=$(snapshot game)
for name in $(ls game) KESTRION.DAT 'C:\kestrion.cfg'; do
    expect 0 "_DEBUG: $name: no debug log: one of the game's own files" -- \
        env _DEBUG="5,$name" "$KESTRION" --headless --dir "$WORK/game" --script short.txt
done
ln -s kestrion.dat game/debug.out
mkfifo game/trace.fifo
expect 0 "_DEBUG: debug.out: no debug log: one of the game's own files" -- \
    env _DEBUG=5 "$KESTRION" --headless --dir "$WORK/game" --script short.txt
expect 0 "_DEBUG: trace.fifo: no debug log: not a regular file" -- \
    env _DEBUG=5,trace.fifo "$KESTRION" --headless --dir "$WORK/game" --script short.txt
rm game/debug.out game/trace.fifo
[ "$(snapshot game)" = "$before" ] || { bad "a refused debug log changed the game's folder"; diff <(echo "$before") <(snapshot game); }
_DEBUG=5,trace.log run_game --dir "$WORK/game" --script short.txt
[ -s game/trace.log ] || bad "a log of a new name was not written"

# --- the window's settings: a pipe is not waited for; escapes are shown ---------
if ! SDL_VIDEODRIVER=dummy "$KESTRION" --seconds 1 2>&1 | grep -q "built without a window"; then
    conf="$XDG_CONFIG_HOME/kestrion/kestrion.conf"
    mkdir -p "$(dirname "$conf")"
    rm -f "$conf"
    mkfifo "$conf"
    expect 0 "kestrion.conf: settings not read: not a regular file" -- \
        env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$KESTRION" --seconds 1 --dir "$WORK/game"
    [ -p "$conf" ] || bad "the settings pipe was replaced"
    rm "$conf"
    printf '\033]0;title\007 = 1\n' > "$conf"
    expect 0 "kestrion.conf:1: unknown setting '\\e]0;title\\x07'" -- \
        env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$KESTRION" --seconds 1 --dir "$WORK/game"
    grep -q $'\033' "$WORK/stderr" && bad "an escape of the settings file reached the terminal"
fi

# --- a BLASTER of 100 KB is read at once -----------------------------------------
blaster="$(head -c 100000 /dev/zero | tr '\0' A) I5 D1 T4 A220"
start=$(date +%s)
BLASTER="$blaster" run_game --dir "$WORK/game" --script short.txt
[ $(( $(date +%s) - start )) -le 5 ] || bad "a BLASTER of 100 KB took more than 5 s"

# --- drum loops: a long bar, a long loop and an eleventh loop ---------------------
mkdir loops
python3 - <<'EOF'
with open("loops/bar.drl", "w") as f:
    f.write("!beginrl big\n=K=@1\n__" + "." * 100000 + "\n:K*\n_end\n!endrl\n")
with open("loops/long.drl", "w") as f:
    f.write("!beginrl long\n=K=@1\n!loop 2000000000\n!rest 1000\n!endloop\n__1\n:K*\n_end\n!endrl\n")
with open("loops/many.drl", "w") as f:
    for i in range(11):
        f.write("!beginrl L%d\n=K=@1\n__1\n:K*\n_end\n!endrl\n" % i)
EOF
# loops STATUS FILE TEXT...: ksnloops --list ends with STATUS and says each TEXT.
loops() {
    local want=$1 file=$2 status=0
    shift 2
    timeout 20 "$GAME_DIR/ksnloops" --list "$WORK/loops/$file" > "$WORK/stdout" 2> "$WORK/stderr" || status=$?
    [ "$status" = "$want" ] || { bad "ksnloops $file: status $status, wanted $want"; cat "$WORK/stderr"; }
    for text in "$@"; do
        grep -qF -- "$text" "$WORK/stderr" || { bad "ksnloops $file: '$text' missing"; cat "$WORK/stderr"; }
    done
}
loops 105 bar.drl "clue:2" "loop 'big', line 2 of the loop: line longer than 254 characters (a bar holds at most 252 steps)"
loops 105 long.drl "clue:4" "loop 'long', line 4 of the loop: loop runs past step 65535"
loops 10 many.drl "clue:'more than 10 loops: no room for 'L10''"

[ "$fail" = 0 ] && echo "ok"
exit "$fail"
