#!/usr/bin/env bash
# Opens the built VST3's window the way a host does: it must come up at its default size. (The
# framework's LV2 host offers no window for a plug-in's X11 interface, so the LV2 is not opened here.)
#   plugin-window.sh <probe> <artefacts folder>
set -euo pipefail
probe=$1 artefacts=$2

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share

for format in VST3; do
    status=0
    line=$("$probe" "$artefacts/$format" --editor 2>/dev/null | grep ' window ') || status=$?
    if [ "$status" -ne 0 ] && [ -z "${DISPLAY:-}" ]; then
        echo "no display: skipped"
        exit 77
    fi
    echo "$line"
    grep -q ' window 1237 x 670$' <<< "$line"
done
echo "the VST3 opens its window at 1237 x 670"
