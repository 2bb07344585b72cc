#!/usr/bin/env bash
# Passes its input through line by line, and whenever no line has come for
# a while says that the work goes on: so that a long step of a make target
# (an end-to-end test of a minute, a package that takes long to unpack)
# never leaves the terminal silent.
#
#   bash tools/heartbeat.sh "the tests" ctest ...   runs the command, its
#                                                  stderr with its stdout,
#                                                  and ends with its status
#   apt-get install ... | bash tools/heartbeat.sh "apt-get"
#
# ctest's own lines name each test as it starts ("Start 12: name") and as it
# ends ("12/40 Test #12: name ..."); from them the line names the tests still
# running, with how long each has run:
#
#   ... the tests, still running: platform.e2e_exit (45 s), app.e2e_frame_copy (30 s)
#
# For other input it says how long it has been quiet. Reading a pipe, it
# ends when its input ends, with status 0; the caller takes the status of
# the command before it from PIPESTATUS.
set -u

what="${1:-the work}"
quiet="${HEARTBEAT_SECONDS:-15}"   # seconds without a line before one is said

# Copies stdin to stdout, speaking up in every quiet stretch.
relay() {
  declare -A started=()   # test name -> $SECONDS when its Start line came
  order=()                # the names in the order they started
  last=$SECONDS
  pending=""              # a line read in part when the wait ran out
  while :; do
    if IFS= read -r -t "$quiet" chunk; then
      line="$pending$chunk"
      pending=""
      printf '%s\n' "$line"
      last=$SECONDS
      if [[ $line =~ Start[[:space:]]+[0-9]+:[[:space:]]+([^[:space:]]+) ]]; then
        started[${BASH_REMATCH[1]}]=$SECONDS
        order+=("${BASH_REMATCH[1]}")
      elif [[ $line =~ Test[[:space:]]+#[0-9]+:[[:space:]]+([^[:space:]]+) ]]; then
        unset "started[${BASH_REMATCH[1]}]"
      fi
    elif (($? > 128)); then
      # The wait ran out; read keeps what came of an unfinished line.
      pending="$pending$chunk"
      names=""
      for name in "${order[@]}"; do
        [[ -n ${started[$name]+set} ]] || continue
        names="$names${names:+, }$name ($((SECONDS - started[$name])) s)"
      done
      if [[ -n $names ]]; then
        echo "  ... $what, still running: $names"
      else
        echo "  ... $what, still at it ($((SECONDS - last)) s without a line)"
      fi
    else
      [[ -z $pending$chunk ]] || printf '%s\n' "$pending$chunk"
      break
    fi
  done
}

if (($# > 1)); then
  shift
  "$@" 2>&1 | relay
  exit "${PIPESTATUS[0]}"
fi
relay
