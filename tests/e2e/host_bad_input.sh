#!/bin/bash
# A bad script line and a bad option stop the run with status 2 and a
# one-line message, before the game starts.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
cd "$WORK"
fail=0

expect() {  # expect STATUS PATTERN -- command...
    local want=$1 pattern=$2
    shift 3
    local status=0
    timeout 30 "$@" > "$WORK/stdout" 2> "$WORK/stderr" || status=$?
    if [ "$status" != "$want" ]; then
        echo "FAIL: $* -> status $status, wanted $want"; cat "$WORK/stderr"; fail=1
    elif ! grep -q -- "$pattern" "$WORK/stderr"; then
        echo "FAIL: $* -> message '$(cat "$WORK/stderr")' lacks '$pattern'"; fail=1
    elif [ "$(wc -l < "$WORK/stderr")" != 1 ]; then
        echo "FAIL: $* -> message is not one line"; cat "$WORK/stderr"; fail=1
    fi
}

printf 'wait 1s\n# fine so far\nkey nosuchkey\n' > bad.txt
expect 2 "bad.txt:3:" -- "$KESTRION" --headless --script bad.txt --out out
test ! -e out/kestrion.prn || { echo "FAIL: the run started despite the bad script"; fail=1; }
printf 'wait forever\n' > bad2.txt
expect 2 "bad2.txt:1:" -- "$KESTRION" --headless --script bad2.txt
expect 2 "no-such-script.txt" -- "$KESTRION" --headless --script no-such-script.txt
expect 2 "unknown option" -- "$KESTRION" --headless --frobnicate
expect 2 "scale" -- "$KESTRION" --scale 0
expect 2 "clock" -- "$KESTRION" --headless --clock yesterday
expect 2 "arguments" -- "$KESTRION" --headless extra

status=0
"$KESTRION" --help > help.txt 2>&1 || status=$?
[ "$status" = 0 ] && grep -q -- "--headless" help.txt || { echo "FAIL: --help"; fail=1; }
status=0
"$KESTRION" --version > version.txt 2>&1 || status=$?
[ "$status" = 0 ] && grep -q "^kestrion [0-9]" version.txt || { echo "FAIL: --version"; fail=1; }

[ "$fail" = 0 ] && echo "ok"
exit "$fail"
