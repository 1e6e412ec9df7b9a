#!/usr/bin/env bash
# Sets up a Debian machine for Kelpwick, builds it, and either starts the standalone
# application or runs every test.
#
#   bash tools/dev.sh run    install what is missing, build, start the standalone application
#   bash tools/dev.sh test   install what is missing, build, run every test, then the sanitizer checks
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source ableton-link-dev libasio-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libexpat1-dev
    libgtest-dev xvfb xauth openbox lilv-utils iproute2 util-linux
    clang-14 libclang-rt-14-dev llvm-14
)

install_missing_packages()
{
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done

    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build()
{
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
    cmake --build build --parallel "$(nproc)"
}

case "${1:-}" in
    run)
        install_missing_packages
        build
        exec build/Kelpwick_artefacts/Release/Standalone/Kelpwick
        ;;
    test)
        install_missing_packages
        build
        # ThreadSanitizer and AddressSanitizer/fuzz builds with clang (build-tsan/, build-fuzz/),
        # 45 s per fuzz target.
        bash tools/sanitizer-checks.sh 45
        # The test runner's summary closes the run. Window tests need a display; CI has none.
        cd build
        xvfb-run -a ctest --output-on-failure --parallel "$(nproc)"
        ;;
    *)
        echo "usage: bash tools/dev.sh run|test" >&2
        exit 2
        ;;
esac
