#!/usr/bin/env bash
# Runs the fuzz targets built in a fuzz build folder, each for a number of seconds, starting from
# the committed seed corpus. New interesting inputs collect in <build>/fuzz-corpus/<target>, the
# committed corpus is left alone; a crash, hang or runaway allocation is written to
# <build>/fuzz-findings/<target>/ and stops the run with a failure.
#
#   bash tests/fuzz/run.sh <fuzz-build-folder> <seconds-per-target> [target...]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
seconds="$2"
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_state_information fuzz_preset_load fuzz_mapping_file fuzz_midi_stream fuzz_skin_text)

for target in "${targets[@]}"; do
    binary="$build/tests/fuzz/$target"
    corpus="$build/fuzz-corpus/$target"
    findings="$build/fuzz-findings/$target"
    log="$build/fuzz-findings/$target.log"
    mkdir -p "$corpus" "$findings"

    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512
             -print_final_stats=1 -artifact_prefix="$findings/")
    case "$target" in
        fuzz_midi_stream) ;;
        fuzz_skin_text) options+=(-dict="$here/dict/skin.dict") ;;
        *) options+=(-dict="$here/dict/xml.dict") ;;
    esac

    echo "== $target: $seconds s"
    if ! "$binary" "${options[@]}" "$corpus" "$here/corpus/$target" > "$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target found a fault; the input is in $findings" >&2
        exit 1
    fi

    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "$target: ${executions:-?} executions, no findings"
done
