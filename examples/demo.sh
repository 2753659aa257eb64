#!/usr/bin/env bash
# The tour behind `./run.sh demo`: Rexx programs and a Java program using the
# bridge, with the library of the JNI 1.2 build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LD_LIBRARY_PATH="$root/build/jni12"
export KES_JAR="$root/build/kestrane.jar"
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

banner "A Java exception caught in Rexx (examples/exceptions.rexx; stack frames trimmed)"
regina "$root/examples/exceptions.rexx" 2>&1 | grep -v "$(printf '^\tat ')"

banner "Java runs a Rexx procedure with its own KES handler (examples/java/OwnHandler.java)"
java -Djava.library.path="$root/build/jni12" -cp "$KES_JAR" "$root/examples/java/OwnHandler.java"

banner "Java runs Rexx under its own control: output, time limit, commands, variables, errors (examples/java/RunControl.java)"
java -Djava.library.path="$root/build/jni12" -cp "$KES_JAR" "$root/examples/java/RunControl.java"
