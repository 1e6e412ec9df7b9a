#!/usr/bin/env bash
# Starts the standalone application with a mapping file and presets that each hold one stray quote
# in a tag followed by 60,000 levels that never close (a depth count that took the quote for the
# start of a value let such a file through to a parser that recursed once per level), once with
# each kind of quote, and checks that it is still running a few seconds later.
#   standalone-starts-with-deep-xml.sh <application>
source "$(dirname "$0")/standalone-test-home.sh"

# <opening> <quote>: the opening, the tag with the stray quote, then 60,000 start tags.
stray_quote_document()
{
    printf '%s<TARGET index="0" name="REPEAT" mapping="1" note%s/>' "$1" "$2"
    yes '<a>' | head -n 60000 | tr -d '\n'
}

for quote in '"' "'"; do
    rm -rf "$home/.config" "$home/.local"
    mkdir -p "$data/Presets"
    stray_quote_document '<KELPWICK_MIDIMAPPINGS>' "$quote" > "$data/midi-mappings.xml"
    stray_quote_document '<VexlineState><PARAM id="global.dryWet" value="10.0"/>' "$quote" > "$data/Presets/Stray quote.vexline"

    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share timeout -s KILL 4 "$app" > "$home/output.txt" 2>&1
    status=$?

    if [ $status -ne 137 ]; then
        cat "$home/output.txt"
        echo "with a stray $quote, the standalone application ended by itself with status $status"
        exit 1
    fi

    echo "with a stray $quote, the standalone application ran until it was stopped"
done
