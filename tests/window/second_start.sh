#!/bin/sh
# The real executable started while another program (flock) holds its data folder's
# lock: it names that program and the file it holds locked, never calls it KORVA-DB,
# and ends with code 3. (A second KORVA-DB is start_race.sh.)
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
echo "$out" | grep -q "^KORVA-DB cannot keep the pilot file $data/korva-db/pilot.korva: another program (flock, process [0-9]*) holds the lock on $data/korva-db/korva-db.lock" || exit 1
! echo "$out" | grep -q "already running" || { echo "another program called KORVA-DB"; exit 1; }
[ ! -e "$data/korva-db/pilot.korva" ] || { echo "a pilot file was written"; exit 1; }
