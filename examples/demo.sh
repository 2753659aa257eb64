#!/usr/bin/env bash
# The tour behind `make demo`: Rexx programs and a Java program using the
# bridge, with the library of the JNI 1.2 build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LD_LIBRARY_PATH="$root/build/jni12"
export KES_JAR="$root/build/kestrane.jar"
unset CLASSPATH KESTRANE_HANDLER

banner() { printf '\n=== %s\n\n' "$*"; }

banner "Rexx loads Kestrane (examples/package_tour.rexx)"
regina "$root/examples/package_tour.rexx"
