#!/usr/bin/env bash
# Opens the built VST3's and LV2's window the way a host does: it must come up at its default size.
#   plugin-window.sh <probe> <artefacts folder>
set -euo pipefail
probe=$1 artefacts=$2

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share

if [ -z "${DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
fi

for format in VST3 LV2; do
    line=$("$probe" "$artefacts/$format" --editor 2>/dev/null | grep ' window ')
    echo "$line"
    grep -q ' window 1237 x 670$' <<< "$line"
done
echo "VST3 and LV2 open the window at 1237 x 670"
