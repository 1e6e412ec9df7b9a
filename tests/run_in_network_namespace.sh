#!/bin/sh
# Runs test cases that enable an Ableton Link session inside a network namespace of their own, with only
# the loopback interface up, so no multicast ever reaches a real network. Exits 77 (skipped) when this
# machine does not allow a new network namespace.
# Usage: run_in_network_namespace.sh <test binary> <gtest filter>
set -u

binary="$1"
filter="$2"

if ! unshare -n true 2>/dev/null; then
    echo "A network namespace cannot be created here (unshare -n): skipping the Link session tests."
    exit 77
fi

if ! command -v ip >/dev/null 2>&1; then
    echo "The ip tool is missing: skipping the Link session tests."
    exit 77
fi

exec unshare -n sh -c 'ip link set lo up && KELPWICK_LINK_NAMESPACE=1 exec "$0" --gtest_filter="$1"' "$binary" "$filter"
