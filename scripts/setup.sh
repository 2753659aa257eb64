#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing, then configures and builds. Safe to run again: on a machine
# that has everything it installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    regina-rexx libregina3-dev      # the interpreter, rexxsaa.h and -lregina
    openjdk-17-jdk-headless         # jni.h, libjvm.so, javac
    cmake make g++ binutils         # the build; nm for the export checks
    googletest libgtest-dev         # C++ unit tests
    junit5                          # Java tests
    locales                         # a Turkish locale for the upper-casing tests
    clang-14 libclang-rt-14-dev     # libFuzzer and clang's sanitizers, for the fuzz targets
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    elif command -v sudo >/dev/null; then
        sudo apt-get update -qq
        sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "missing Debian packages; as root run: apt-get install ${missing[*]}" >&2
        exit 1
    fi
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${KES_JOBS:-$(nproc)}" >/dev/null
