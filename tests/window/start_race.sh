#!/bin/sh
# A second start while the first is still starting: the first holds the lock and is
# held (KORVA_TEST_HOLD_START: as a slow network home folder would hold it) before
# it opens its window. The second says that KORVA-DB is already running, names the
# first by the process that holds the lock, and asks it to come forward; the first
# is not ended by that request and goes on (without a display it then stops with
# "Error: ...", code 1; ended by the request it would be code 138).
# $1: the executable.
exe="$1"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir -p "$data/korva-db"
mkfifo "$data/hold"
XDG_DATA_HOME="$data" KORVA_TEST_HOLD_START="$data/hold" env -u DISPLAY -u WAYLAND_DISPLAY "$exe" \
  >"$data/first.txt" 2>&1 &
first=$!
# Opens once the first waits at the hold, the lock taken.
exec 3>"$data/hold"
second=$(XDG_DATA_HOME="$data" env -u DISPLAY -u WAYLAND_DISPLAY "$exe" 2>&1)
code2=$?
exec 3>&-
wait "$first"
code1=$?
echo "second ($code2): $second"
echo "first ($code1): $(cat "$data/first.txt")"
[ "$code2" -eq 3 ] || { echo "second start: exit code $code2, not 3"; exit 1; }
echo "$second" | grep -q "^KORVA-DB is already running with the pilot file $data/korva-db/pilot.korva (process $first)" ||
  { echo "the second start did not name the first"; exit 1; }
[ "$code1" -eq 1 ] || { echo "first start: exit code $code1, not 1"; exit 1; }
grep -q "^Error: " "$data/first.txt" || { echo "the first start did not go on to its window"; exit 1; }
