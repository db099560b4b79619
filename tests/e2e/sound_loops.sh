#!/bin/bash
# The drum-loop player on the demo library: every loop in order, one loop
# with the effect database attached, and the first loop repeated from its
# reloop point.  Each capture, minus the thumps the compiled loops strike at
# their steps, is silence (sound_loops.py).  A language error names the loop,
# its line, the clue and the code, all on standard error, and the failed run
# leaves no capture behind.
# Arguments: path-to-kestrion game-dir
set -euo pipefail
. "$(dirname "$0")/prologue.bash"
KSNLOOPS="$GAME_DIR/ksnloops"
copy_game "$GAME_DIR" "$WORK/game"
cd "$WORK"

check() {  # NAME ARGS...: a listing, a capture, then the comparison
    local name=$1
    shift
    "$KSNLOOPS" --headless --list "$@" > "$name.list"
    timeout 120 "$KSNLOOPS" --headless --audio "$name.wav" "$@" > "$name.out" 2>&1 ||
        { echo "ksnloops $* failed"; cat "$name.out"; exit 1; }
    local extra=()
    if [[ " $* " == *" --repeat "* ]]; then extra+=(--repeat "$SECONDS_RUN"); fi
    if [[ " $* " == *" --database ksnsfx "* ]]; then extra+=(--database ksnsfx); fi
    python3 "$E2E_DIR/sound_loops.py" "$WORK/game" "$name.list" "$name.wav" "${extra[@]}"
}

check all game/demo.drl
grep -q "^rloop groove .* reloop 32 " all.list
grep -q "^rloop chimes " all.list
check chimes --database ksnsfx game/demo.drl CHIMES
SECONDS_RUN=20
check again --repeat --seconds $SECONDS_RUN game/demo.drl groove

# A single-loop file beside its thump, and a language error in another.
cp game/kick.22k .
printf 'a header\x1a=K=kick\n__12345678\n:K*...<...\n_end\n' > beat.rl
check beat beat.rl
printf '=K=kick\n__1234\n:K*...*\n_end\n' > bad.rl
set +e
"$KSNLOOPS" --headless --audio bad.wav bad.rl > bad.out 2> bad.err
status=$?
set -e
[ $status -eq 105 ] || { echo "a language error ended with $status"; cat bad.out bad.err; exit 1; }
[ ! -s bad.out ] || { echo "a language error printed on standard output:"; cat bad.out; exit 1; }
[ ! -e bad.wav ] || { echo "a failed run left its capture bad.wav"; exit 1; }
grep -q "generic err" bad.err
grep -q "clue:'track len mismatches bar len'" bad.err
grep -q "ksnloops: bad.rl: loop 'bad', line 3 of the loop: track len mismatches bar len" bad.err

# A loop that the library does not hold.
set +e
"$KSNLOOPS" --headless game/demo.drl nothing > missing.out 2>&1
status=$?
set -e
[ $status -eq 105 ] && grep -q "clue:'rl: 'nothing' not in 'demo.drl''" missing.out ||
    { echo "a missing loop: status $status"; cat missing.out; exit 1; }

# Nothing to play is an error, not a normal end: a machine without a sound
# card, or a library without a loop in it.
printf 'no loop here\n' > empty.drl
for run in "--no-sound game/demo.drl" "empty.drl"; do
    set +e
    # shellcheck disable=SC2086
    "$KSNLOOPS" --headless $run > nothing.out 2>&1
    status=$?
    set -e
    [ $status -eq 105 ] || { echo "ksnloops $run: status $status"; cat nothing.out; exit 1; }
done
grep -q "clue:'no loops in 'empty.drl''" nothing.out
echo "ok"
