#!/usr/bin/env bash
# run-with-stacks.sh <time limit in seconds> <program> [arguments]: runs a test program and, when
# it is still running half a minute before CTest's time limit, writes the stacks of all its
# threads to "$HOME/stacks.txt" (scripts/test.sh prints them after a failed run), so that a test
# that hangs shows where it waits. The program's exit status is passed on, a signal as a signal.
limit=$1
shift
rm -f "${HOME:?}/stacks.txt"
"$@" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null' TERM INT
# The watcher polls once a second, so that it ends with the program; its output goes nowhere,
# so that CTest never waits for it.
(
  due=$((limit > 60 ? limit - 30 : limit * 3 / 4))
  for ((waited = 0; waited < due; waited++)); do
    kill -0 "$pid" 2>/dev/null || exit 0
    sleep 1
  done
  if kill -0 "$pid" 2>/dev/null && command -v gdb >/dev/null; then
    gdb -batch -nx -p "$pid" -ex "thread apply all bt" >"$HOME/stacks.txt" 2>&1
  fi
) </dev/null >/dev/null 2>&1 &
watcher=$!
status=0
while true; do
  wait "$pid"
  status=$?
  # A wait cut short by a trapped signal returns early while the program still runs.
  kill -0 "$pid" 2>/dev/null || break
done
kill "$watcher" 2>/dev/null
# The CPU time the program took (the second line: user and system time of this script's
# children, the program's own children included), for the test command's summary of the slowest
# programs. (Not through a pipe: a pipe's subshell has no children of its own.)
times >"$HOME/cpu-times.txt"
if ((status > 128)); then
  trap - TERM INT
  kill -s $((status - 128)) $$
fi
exit "$status"
