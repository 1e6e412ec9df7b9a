#!/usr/bin/env bash
# Builds the instrumented variants with clang, each in its own folder, and runs them:
#   build-tsan  the tests that cross threads under ThreadSanitizer;
#   build-fuzz  every fuzz target for a while on its seed corpus, and the plug-in window opened and
#               closed under audio with host-thread restores and the looks' lifetimes (needs
#               xvfb-run), under AddressSanitizer and UndefinedBehaviorSanitizer.
# Each builds only the runner of the tests it runs; the fuzz build's instrumented framework serves
# the window tests as well, so no third instrumented copy of it is compiled.
#
#   bash tools/sanitizer-checks.sh [fuzz-seconds-per-target]    (default 60)
set -euo pipefail

cd "$(dirname "$0")/.."
seconds="${1:-60}"
# The sanitizers' reports name functions and lines through llvm-symbolizer.
export PATH="/usr/lib/llvm-14/bin:$PATH"
# KELPWICK_JOBS caps the build's parallel jobs on a shared machine.
jobs="${KELPWICK_JOBS:-$(nproc)}"
clang_options=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
               -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELPWICK_BUILD_BENCH=OFF)

# Tests whose threads meet: the audio thread against the message thread, the host's threads and the views.
thread_tests="ThreadCrossing.*:StateBlock.*HostThread*"

cmake -S . -B build-tsan "${clang_options[@]}" -DKELPWICK_TSAN=ON
cmake --build build-tsan --parallel "$jobs" --target kelpwick_thread_tests
echo "== ThreadSanitizer: $thread_tests"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
    KELPWICK_TEST=1 build-tsan/tests/kelpwick_thread_tests --gtest_filter="$thread_tests"

cmake -S . -B build-fuzz "${clang_options[@]}" -DKELPWICK_FUZZ=ON
cmake --build build-fuzz --parallel "$jobs" --target kelpwick_fuzz_targets kelpwick_lifetime_tests

# The window must never be called back after it is gone, whatever the audio and host threads do meanwhile,
# and no look may be used after it is destroyed.
window_tests="EditorTest.OpensAndCloses*:EditorTest.PendingSizeCall*:LookLifetime.*:TwoEditors.*:Keld3d*:WindowFrame.*"
echo "== AddressSanitizer and UndefinedBehaviorSanitizer: $window_tests"
ASAN_OPTIONS="halt_on_error=1 detect_leaks=0" UBSAN_OPTIONS="print_stacktrace=1" KELPWICK_TEST=1 \
    xvfb-run -a build-fuzz/tests/kelpwick_lifetime_tests --gtest_filter="$window_tests"

bash tests/fuzz/run.sh build-fuzz "$seconds"
