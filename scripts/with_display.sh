#!/usr/bin/env bash
# Runs a command with an X display of its own: starts Xvfb on a display
# number the server picks itself (so that tests started side by side never
# share or fight over one), runs the command and stops the server. Tests that
# put windows on a real display run through this; their pointer moves and
# window stacking then cannot reach another test's windows.
# The server takes only clients that show its access cookie: a fresh
# MIT-MAGIC-COOKIE-1 in a private authority file that the command gets as
# XAUTHORITY. No other program on the machine can connect to the display,
# draw on it or read it.
set -uo pipefail
private=$(mktemp -d "${TMPDIR:-/tmp}/velta-display.XXXXXX") || exit 1
fifo="$private/display"
auth="$private/Xauthority"
mkfifo -m 0600 "$fifo"
# One entry for any address and display number (family ffff): the server
# reads every entry of its file, the command's client matches it whatever
# number the server picks. The cookie goes through a pipe, never on a
# command line that others could read.
cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
if [ "${#cookie}" -ne 32 ] ||
  ! printf 'ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 %s\n' "$cookie" |
  xauth -q -f "$auth" nmerge - 2>/dev/null; then
  rm -rf "$private"
  echo "with_display.sh: no access cookie could be made" >&2
  exit 1
fi
unset cookie
Xvfb -displayfd 3 -auth "$auth" -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
server=$!
display=""
read -r -t 30 display <"$fifo"
if [ -z "$display" ]; then
  kill "$server" 2>/dev/null
  rm -rf "$private"
  echo "with_display.sh: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$display" XAUTHORITY="$auth" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$private"
exit "$status"
