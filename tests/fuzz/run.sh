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
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_state_information fuzz_preset_load fuzz_mapping_file fuzz_midi_stream fuzz_skin_text fuzz_untrusted_xml)

for target in "${targets[@]}"; do
    binary="$build/tests/fuzz/$target"
    corpus="$build/fuzz-corpus/$target"
    findings="$build/fuzz-findings/$target"
    log="$build/fuzz-findings/$target.log"
    mkdir -p "$corpus" "$findings"

    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512
             -print_final_stats=1 -artifact_prefix="$findings/")

    # Documents of a few kilobytes at most: the readers' time grows with the length of what they
    # read, and a short document reaches the code a long one does.
    case "$target" in
        fuzz_state_information | fuzz_preset_load) options+=(-dict="$here/dict/xml.dict" -max_len=2048) ;;
        fuzz_mapping_file) options+=(-dict="$here/dict/xml.dict") ;;
        fuzz_skin_text) options+=(-dict="$here/dict/skin.dict" -max_len=4096) ;;
        # Except for the reader itself: its depth limit must hold at 100,000 levels of "<a>".
        fuzz_untrusted_xml) options+=(-dict="$here/dict/xml-structure.dict" -max_len=300100) ;;
    esac

    # The processor targets run every input on one processor, so an input that keeps memory (a state
    # tree of another shape, a new name in the framework's string pool, a copy the message thread
    # publishes) is common there, and libFuzzer checks each such input for leaks with a second run
    # and a scan of the whole heap: that took a quarter of the mapping target's time, a third of
    # the state target's and more than half of the preset target's. A leak still fails the run when
    # it ends, with where it was allocated; a single allocation over 512 MB stays a finding of its
    # input (FuzzSanitizerOptions.cpp).
    case "$target" in
        fuzz_skin_text | fuzz_untrusted_xml) ;;
        *) options+=(-detect_leaks=0) ;;
    esac

    echo "== $target: $seconds s"
    if ! "$binary" "${options[@]}" "$corpus" "$here/corpus/$target" > "$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target found a fault; the input, if the log names one, is in $findings" >&2
        exit 1
    fi

    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "$target: ${executions:-?} executions, no findings"
done
