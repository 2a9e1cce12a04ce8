#!/usr/bin/env bash
# Runs a command with an X display of its own: starts Xvfb on a display
# number the server picks itself (so that tests started side by side never
# share or fight over one), runs the command and stops the server. Tests that
# put windows on a real display run through this; their pointer moves and
# window stacking then cannot reach another test's windows.
set -uo pipefail
fifo=$(mktemp -u "${TMPDIR:-/tmp}/velta-display.XXXXXX")
mkfifo -m 0600 "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
server=$!
display=""
read -r -t 30 display <"$fifo"
rm -f "$fifo"
if [ -z "$display" ]; then
  kill "$server" 2>/dev/null
  echo "with_display.sh: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
