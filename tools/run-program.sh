#!/usr/bin/env bash
# The last step of `make run` and `make live`: starts the program and hands
# its exit status to make, so that the shell that ran make reports what it
# would have reported for the program run by hand.
#
#   exec bash tools/run-program.sh build/velloran-demo [ARG...]   (from make's recipe)
#
# A normal end (0, or 1 with the program's line) becomes this script's
# status, which make passes on. A signal ends the demo and the viewer with
# status 128 + its number; make is then ended by the same signal, rather than
# printing an "Error 143" line and ending with 2.
#
# That last part has a race to avoid. make's handler for SIGINT, SIGTERM and
# SIGHUP waits for every child it knows of, and stops with "wait: No child
# processes" when the kernel has already given it the one child it had:
# which happens when the child sends the signal and exits at once, and
# make's wait returns with the child's status before its handler runs. So
# this script stays alive until make's handler is running, which it can tell
# by the signal being blocked in make's /proc status, and only then exits,
# for the handler's wait to take. It exits with 0 then: the handler would
# print an "Error 143" line for any other status before make ends.
set -u

# The program takes Ctrl+C itself; this script must outlive it, and make's
# handler sends SIGTERM on to its child.
trap '' INT TERM HUP
"$@"
status=$?
[ "$status" -gt 128 ] || exit "$status"

sig=$((status - 128))
make_pid=$PPID
kill -s "$sig" "$make_pid" 2>/dev/null || exit "$status"
# make blocks the signal while its handler runs; give up after about 10 s
# (a make that ignores the signal, under nohup say, never handles it).
for _ in $(seq 1000); do
  blocked=$(sed -n 's/^SigBlk:[[:space:]]*//p' "/proc/$make_pid/status" 2>/dev/null)
  [ -n "$blocked" ] || break
  (( (0x$blocked >> (sig - 1)) & 1 )) && exit 0
  sleep 0.01
done
exit "$status"
