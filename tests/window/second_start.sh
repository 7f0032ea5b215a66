#!/bin/sh
# The real executable started while another process holds its data folder's lock:
# it says that KORVA-DB is already running with that pilot file and ends with code 3.
# $1: the executable. Without a display the message goes to standard error only.
exe="$1"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir -p "$data/korva-db"
out=$(XDG_DATA_HOME="$data" flock -n "$data/korva-db/korva-db.lock" \
      env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$data" "$exe" 2>&1)
code=$?
echo "$out"
[ "$code" -eq 3 ] || { echo "exit code $code, not 3"; exit 1; }
echo "$out" | grep -q "^KORVA-DB is already running with the pilot file $data/korva-db/pilot.korva" || exit 1
[ ! -e "$data/korva-db/pilot.korva" ] || { echo "a pilot file was written"; exit 1; }
