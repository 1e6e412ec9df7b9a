# Sourced by the standalone scripts: the application to start comes as the first argument, a display
# must be there (77 tells CTest the test was skipped), and the application gets a home folder of its
# own, removed on exit, so that nothing a run does reaches the real user's files.
set -uo pipefail
app=$1

if [ -z "${DISPLAY:-}" ]; then
    echo "no display: run under xvfb-run"
    exit 77
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
data="$home/.local/share/Drovak Audio/Kelpwick"
