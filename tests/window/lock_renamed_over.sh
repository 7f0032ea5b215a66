#!/bin/sh
# A sync tool renames the other computer's copy of the lock file over the one a
# running start holds (the first is held, lock taken, as in start_race.sh). A second
# start with a data folder of its own whose store_location.txt names the same pilot
# file still says that KORVA-DB is already running, names the first, and ends with
# code 3; a start on another pilot file in that folder is not refused (without a
# display it goes on to "Error: ...", code 1), nor is one on the name in other case
# (another file, in a folder that keeps case).
# $1: the executable.
exe="$1"
data=$(mktemp -d)
trap 'exec 3>&-; rm -rf "$data"' EXIT
mkdir -p "$data/one/korva-db" "$data/two/korva-db" "$data/three/korva-db" "$data/four/korva-db" "$data/Sync"
printf '%s' "$data/Sync/pilot.korva" >"$data/one/korva-db/store_location.txt"
printf '%s' "$data/Sync/pilot.korva" >"$data/two/korva-db/store_location.txt"
printf '%s' "$data/Sync/partner.korva" >"$data/three/korva-db/store_location.txt"
printf '%s' "$data/Sync/PILOT.korva" >"$data/four/korva-db/store_location.txt"
mkfifo "$data/hold"
XDG_DATA_HOME="$data/one" KORVA_TEST_HOLD_START="$data/hold" env -u DISPLAY -u WAYLAND_DISPLAY "$exe" \
  >"$data/first.txt" 2>&1 &
first=$!
exec 3>"$data/hold"  # opens once the first waits at the hold, the locks taken
echo "the other computer's" >"$data/Sync/.pilot.korva.lock.sync"
mv "$data/Sync/.pilot.korva.lock.sync" "$data/Sync/pilot.korva.lock"
second=$(XDG_DATA_HOME="$data/two" env -u DISPLAY -u WAYLAND_DISPLAY "$exe" 2>&1)
code2=$?
third=$(XDG_DATA_HOME="$data/three" env -u DISPLAY -u WAYLAND_DISPLAY "$exe" 2>&1)
code3=$?
fourth=$(XDG_DATA_HOME="$data/four" env -u DISPLAY -u WAYLAND_DISPLAY "$exe" 2>&1)
code4=$?
exec 3>&-
wait "$first"
echo "second ($code2): $second"
echo "third ($code3): $third"
echo "fourth ($code4): $fourth"
[ "$code2" -eq 3 ] || { echo "second start: exit code $code2, not 3"; exit 1; }
echo "$second" | grep -q "^KORVA-DB is already running with the pilot file $data/Sync/pilot.korva (process $first)" ||
  { echo "the second start did not name the first"; exit 1; }
[ "$code3" -eq 1 ] || { echo "a start on another pilot file in the folder: exit code $code3, not 1"; exit 1; }
[ "$code4" -eq 1 ] || { echo "a start on the name in other case: exit code $code4, not 1"; exit 1; }
grep -q "^Error: " "$data/first.txt" || { echo "the first start did not go on to its window"; exit 1; }
