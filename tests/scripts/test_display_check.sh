#!/usr/bin/env bash
# scripts/check-display.sh against real X servers (Xvfb) and against displays
# that are not there, and scripts/run-sample.sh stopping with the same message
# before it installs, builds or makes a sample server.
#   test_display_check.sh SOURCE_DIR
# Starts two X servers on free display numbers, one with an access cookie and
# one open, and takes a third free number where nothing listens.
set -uo pipefail
src=${1:?usage: test_display_check.sh SOURCE_DIR}
# shellcheck source=tests/scripts/case_report.sh
. "$(dirname "$0")/case_report.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quillan-display-test-XXXXXX")
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf -- "$work"
}
trap cleanup EXIT

# Free display numbers from 137 on (the caller adds each to $taken), so that a second run beside this one, or
# an X server already there, takes nothing away from the test.
taken=" "
free_display() {
  local n=137
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || [[ "$taken" == *" $n "* ]]; do n=$((n + 1)); done
  echo "$n"
}
for tool in Xvfb xauth xdpyinfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL - $tool is missing; scripts/install-deps.sh installs it"
    exit 1
  fi
done

# start_xvfb N [ARGS...]: an X server on :N, ready when its socket is.
start_xvfb() {
  local n=$1
  shift
  Xvfb ":$n" -nolisten tcp -screen 0 320x240x24 "$@" >"$work/xvfb-$n.log" 2>&1 &
  servers+=("$!")
  for _ in $(seq 1 100); do
    [ -S "/tmp/.X11-unix/X$n" ] && return 0
    sleep 0.1
  done
  echo "FAIL - Xvfb :$n did not start:"
  sed 's/^/    /' "$work/xvfb-$n.log"
  exit 1
}

guarded=$(free_display)
taken+="$guarded "
open=$(free_display)
taken+="$open "
dead=$(free_display)
cookie="$work/cookie"
xauth -q -f "$cookie" add :$guarded MIT-MAGIC-COOKIE-1 "$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')" 2>/dev/null
start_xvfb "$guarded" -auth "$cookie"
start_xvfb "$open"
: >"$work/no-cookie"

# A PATH with no xdpyinfo.
mkdir "$work/bare"
for tool in bash timeout; do ln -s "$(command -v "$tool")" "$work/bare/$tool"; done

advice="The tool opens windows, so it needs a desktop. Start this from a terminal of your
desktop session (DISPLAY is set there, e.g. to :0), or log in with X forwarding
(ssh -X) and start it from that shell."

out="$work/out"
err="$work/err"

# run SCRIPT VAR=VALUE...: the script in an environment of only these variables
# (PATH from here unless given), with its own empty TMPDIR.
run() {
  local script=$1
  shift
  rm -rf -- "$work/tmp"
  mkdir "$work/tmp"
  env -i PATH="$PATH" HOME="$work" TMPDIR="$work/tmp" "$@" bash "$src/scripts/$script" >"$out" 2>"$err" </dev/null
  rc=$?
}

# expect NAME RC STDERR: stdout stays empty and nothing is left in TMPDIR.
expect() {
  local name=$1 want_rc=$2 want_err=$3 problems=""
  [ "$rc" = "$want_rc" ] || problems+="exit code $rc, expected $want_rc"$'\n'
  [ ! -s "$out" ] || problems+="stdout:"$'\n'"$(cat "$out")"$'\n'
  [ "$(cat "$err")" = "$want_err" ] || problems+="stderr:"$'\n'"$(cat "$err")"$'\n'"expected:"$'\n'"$want_err"$'\n'
  [ -z "$(ls -A "$work/tmp")" ] || problems+="left in TMPDIR: $(ls -A "$work/tmp")"$'\n'
  verdict "$name" "$problems"
}

unset_text="No usable display: DISPLAY is not set.
$advice"
dead_text="No usable display: DISPLAY=:$dead reaches no X server that lets this user in.
$advice"

# name | environment | exit code | message
run check-display.sh
expect "DISPLAY not set" 1 "$unset_text"
run check-display.sh DISPLAY=
expect "DISPLAY empty" 1 "$unset_text"
run check-display.sh WAYLAND_DISPLAY=wayland-0
expect "only WAYLAND_DISPLAY" 1 "No usable display: DISPLAY is not set (WAYLAND_DISPLAY alone is not enough: the windows need Xwayland).
$advice"
run check-display.sh DISPLAY=:$dead
expect "DISPLAY at nothing" 1 "$dead_text"
run check-display.sh DISPLAY=:$open
expect "open X server" 0 ""
run check-display.sh DISPLAY=:$guarded XAUTHORITY="$cookie"
expect "X server with its cookie" 0 ""
run check-display.sh DISPLAY=:$guarded XAUTHORITY="$work/no-cookie"
expect "X server that refuses this user" 1 "No usable display: DISPLAY=:$guarded reaches no X server that lets this user in.
$advice"
run check-display.sh DISPLAY=:$open PATH="$work/bare"
expect "no xdpyinfo to try the display" 1 "No usable display: xdpyinfo (Debian package x11-utils) is missing, so DISPLAY=:$open cannot be tried.
$advice"

# The sample run stops at once with the same words: no build output, no
# password question, no server in TMPDIR.
run run-sample.sh
expect "sample run, DISPLAY not set" 1 "$unset_text"
run run-sample.sh DISPLAY=:$dead
expect "sample run, DISPLAY at nothing" 1 "$dead_text"

summary
