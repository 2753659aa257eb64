#!/usr/bin/env bash
# The tour behind `./run.sh demo`: Rexx programs and a Java program using the
# bridge, with the library of the JNI 1.2 build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KES_BUILD_DIR:-$root/build}   # the tests name their own build tree
export LD_LIBRARY_PATH="$build/jni12"
export KES_JAR="$build/kestrane.jar"
unset CLASSPATH KESTRANE_HANDLER

banner() { printf '\n=== %s\n\n' "$*"; }

banner "Rexx loads Kestrane (examples/package_tour.rexx)"
regina "$root/examples/package_tour.rexx"

banner "Dates and formatted text (examples/java_time.rexx)"
regina "$root/examples/java_time.rexx"

banner "Files with java.nio.file (examples/files.rexx)"
regina "$root/examples/files.rexx"

banner "Collections and maps (examples/collections.rexx)"
regina "$root/examples/collections.rexx"

banner "Rexx routines as Java callbacks, stems and short names (examples/callbacks.rexx)"
regina "$root/examples/callbacks.rexx"

banner "A Java exception caught in Rexx (examples/exceptions.rexx; stack frames trimmed)"
regina "$root/examples/exceptions.rexx" 2>&1 | grep -v "$(printf '^\tat ')"

# Only the jar on the class path: it brings its own library (extracted once
# into ~/.cache/kestrane). JDK 22 and later want a class path program that
# loads a native library to say so; JDK 17 knows the option too.
banner "Java runs a Rexx procedure with its own KES handler (examples/java/OwnHandler.java, the jar alone)"
java --enable-native-access=ALL-UNNAMED -cp "$KES_JAR" "$root/examples/java/OwnHandler.java"

banner "Java runs Rexx under its own control: output, time limit, commands, variables, errors (examples/java/RunControl.java)"
java --enable-native-access=ALL-UNNAMED -cp "$KES_JAR" "$root/examples/java/RunControl.java"
