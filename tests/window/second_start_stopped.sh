#!/bin/sh
# A second start told to stop (SIGTERM) while it opens its window ends with code 3,
# as it does after OK, never by the signal. Run under a display.
# $1: the executable.
exe="$1"
data=$(mktemp -d)
trap 'exec 3>&-; rm -rf "$data"' EXIT
mkdir -p "$data/korva-db"
mkfifo "$data/release"
# Waits until the file holds the text; the limit ends only a hung run.
wait_for() {
  i=0
  until grep -q "$2" "$1" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -lt 2400 ] || { echo "never: $2"; exit 1; }
    sleep 0.05
  done
}
# Another program holds the lock until the fifo's writing end closes (at exit).
flock -n "$data/korva-db/korva-db.lock" sh -c 'echo held; read x' <"$data/release" >"$data/holder.txt" 2>&1 &
exec 3>"$data/release"
wait_for "$data/holder.txt" held
XDG_DATA_HOME="$data" "$exe" >"$data/second.txt" 2>&1 &
second=$!
# Said on standard error before the window opens, once the stop is taken as code 3.
wait_for "$data/second.txt" "KORVA-DB cannot keep the pilot file"
kill -TERM "$second"
wait "$second"
code=$?
cat "$data/second.txt"
[ "$code" -eq 3 ] || { echo "exit code $code, not 3"; exit 1; }
