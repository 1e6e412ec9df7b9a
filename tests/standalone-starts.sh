#!/usr/bin/env bash
# Starts the standalone application with an empty home folder and checks that it is still running
# a few seconds later (its window built, its audio set up or refused) instead of having crashed.
#   standalone-starts.sh <application>
source "$(dirname "$0")/standalone-test-home.sh"

HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share timeout -s KILL 4 "$app" > "$home/output.txt" 2>&1
status=$?

if [ $status -ne 137 ]; then
    cat "$home/output.txt"
    echo "the standalone application ended by itself with status $status"
    exit 1
fi

echo "the standalone application ran until it was stopped"
