#!/bin/bash
# The debug log of the real program: "_DEBUG=5" writes debug.out (a form feed,
# the banner, the memory line), "_DEBUG=5,trace.txt" names the file, and
# "_DEBUG=4" sends the console to the terminal through COM1.
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
rm -f "$WORK"/debug.out "$WORK"/trace.txt
printf 'wait 7s\nkey esc\nwait 500ms\nkey y\nwait 2s\n' > "$WORK/script.txt"
cd "$WORK"

run() {
    timeout 60 "$KESTRION" --headless --script script.txt --seconds 600 --out "$WORK/out" > "$WORK/stdout.txt" 2> "$WORK/stderr.txt"
    local status=$?
    if [ $status -ne 0 ]; then
        echo "_DEBUG=$_DEBUG: exit status $status, expected 0"
        cat "$WORK/stdout.txt" "$WORK/stderr.txt"
        exit 1
    fi
}

export _DEBUG=5
run
if [ ! -s debug.out ]; then
    echo "_DEBUG=5 left no debug.out"
    exit 1
fi
if [ "$(head -c 1 debug.out | od -An -tx1 | tr -d ' ')" != "0c" ]; then
    echo "debug.out does not start with a form feed"
    exit 1
fi
# The banner: the program's path, a blank line, the free far memory in
# brackets; then the memory line of the start-up.  Lines end in CR LF.
text=$(tr -d '\r\f\v' < debug.out)
if ! grep -q 'kestrion' <<< "$text" || ! grep -Eq '^\([0-9]+\)$' <<< "$text"; then
    echo "no banner in debug.out:"
    od -c debug.out | head -20
    exit 1
fi
if ! grep -Eq '\[initonce\(\): mem = [0-9]+, [0-9]+\]' <<< "$text"; then
    echo "no memory line in debug.out"
    od -c debug.out | head -20
    exit 1
fi
if ! grep -q $'\r$' debug.out; then
    echo "debug.out lines do not end in CR LF"
    exit 1
fi

rm -f debug.out
export _DEBUG=5,trace.txt
run
if [ ! -s trace.txt ] || [ -e debug.out ]; then
    echo "_DEBUG=5,trace.txt: trace.txt $( [ -s trace.txt ] && echo written || echo missing ), debug.out $( [ -e debug.out ] && echo written || echo absent )"
    exit 1
fi
if ! grep -aq 'initonce' trace.txt; then
    echo "trace.txt holds no memory line"
    exit 1
fi

export _DEBUG=4
run
if ! grep -aq $'\033\\[2J' stderr.txt || ! grep -aq 'initonce(): mem = ' stderr.txt; then
    echo "_DEBUG=4 showed no console on the terminal:"
    od -c stderr.txt | head -10
    exit 1
fi
if [ -e debug.out ]; then
    echo "_DEBUG=4 wrote debug.out"
    exit 1
fi
echo "ok"
