#!/usr/bin/env bash
# Ends the standalone application with SIGTERM (a desktop logging out, a session manager, `kill`) and
# with SIGINT (a terminal): each time it must quit as its close button does, with status 0 and its
# state and settings saved.
#   standalone-quits-on-signal.sh <application>
source "$(dirname "$0")/standalone-test-home.sh"

for signal in TERM INT; do
    rm -rf "$home/.config"
    HOME=$home "$app" > "$home/output.txt" 2>&1 &
    pid=$!
    sleep 3
    kill -s "$signal" "$pid"

    for _ in $(seq 50); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.2
    done

    if kill -0 "$pid" 2> /dev/null; then
        kill -s KILL "$pid"
        echo "SIG$signal: the application did not quit"
        exit 1
    fi

    wait "$pid"
    status=$?

    if [ $status -ne 0 ]; then
        cat "$home/output.txt"
        echo "SIG$signal: the application ended with status $status"
        exit 1
    fi

    settings=$(find "$home/.config" -name 'Kelpwick.settings' 2> /dev/null | head -n 1)

    if [ -z "$settings" ] || ! grep -q 'filterState' "$settings"; then
        echo "SIG$signal: the plug-in's state was not saved"
        exit 1
    fi

    echo "SIG$signal: quit with status 0, state saved in ${settings#"$home"/}"
done
