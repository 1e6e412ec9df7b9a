#!/usr/bin/env bash
# Loads the built VST3 and LV2 the way a host does and checks what a host sees of the parameters.
#   plugin-formats.sh <probe> <artefacts folder> <expected listing>
set -euo pipefail
probe=$1 artefacts=$2 expected=$3

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share

vst3=$("$probe" "$artefacts/VST3")
head -n 1 <<< "$vst3"
# VST3: the 72 parameters in host order, then the wrapper's own bypass.
diff <(sed -n '2,73p' <<< "$vst3") "$expected"
sed -n '74p' <<< "$vst3" | grep -q '^73 | Bypass |'

lv2=$("$probe" "$artefacts/LV2")
head -n 1 <<< "$lv2"
# LV2 parameters carry no order of their own, and the framework's LV2 wrapper exports neither unit
# labels nor usable choice labels, so the names and the count are what a host reliably shows.
diff <(sed -n '2,$p' <<< "$lv2" | cut -d'|' -f2 | sed 's/^ *//; s/ *$//' | grep -vx 'Bypass' | sort) \
     <(cut -d'|' -f2 "$expected" | sed 's/^ *//; s/ *$//' | sort)
echo "VST3 and LV2 show the expected parameters"
