#!/usr/bin/env bash
# Starts the standalone application with FIFOs in place of its mapping file and favourites file and
# among its presets and skins (no writer ever comes), and checks that it starts all the same: a few
# seconds later it quits on SIGTERM with status 0, which it can only do once its window is up and
# its message loop runs. A start stuck reading a FIFO never quits.
#   standalone-starts-over-fifos.sh <application>
source "$(dirname "$0")/standalone-test-home.sh"

mkdir -p "$data/Presets" "$data/Skins"
mkfifo "$data/midi-mappings.xml" "$data/Presets/favorites.txt" "$data/Presets/Pipe.vexline" \
    "$data/Skins/Pipe.kelpwickskin"

HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share "$app" > "$home/output.txt" 2>&1 &
pid=$!
sleep 4
kill -s TERM "$pid" 2> /dev/null

for _ in $(seq 50); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.2
done

if kill -0 "$pid" 2> /dev/null; then
    kill -s KILL "$pid"
    wait "$pid" 2> /dev/null
    echo "the standalone application did not get to quitting: its start waits on a FIFO"
    exit 1
fi

wait "$pid"
status=$?

if [ $status -ne 0 ]; then
    cat "$home/output.txt"
    echo "the standalone application ended with status $status"
    exit 1
fi

for fifo in "$data/midi-mappings.xml" "$data/Presets/favorites.txt" "$data/Presets/Pipe.vexline"; do
    [ -p "$fifo" ] || [ -f "$fifo" ] || { echo "$fifo is gone"; exit 1; }
done

echo "the standalone application started over the FIFOs and quit on SIGTERM"
