#!/usr/bin/env bash
# Compiles and runs the Java program that follows README's example marker,
# with the command lines README gives, the build and jar named here.
#
# usage: readme_example.sh README JAVA_HOME JAR LIBRARY_DIR
set -euo pipefail
readme=$1 jdk=$2 jar=$3 lib=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk '/^<!-- README example:/ { marked = 1; next }
     marked && /^```java/ { inside = 1; next }
     inside && /^```/ { exit }
     inside { print }' "$readme" >"$work/Embed.java"
[ -s "$work/Embed.java" ] || { echo "no example after the marker in $readme" >&2; exit 1; }
"$jdk/bin/javac" -cp "$jar" -d "$work/classes" "$work/Embed.java"
# Regina's trace lines on standard error come after the program's own output.
status=0
"$jdk/bin/java" -Xcheck:jni -cp "$jar:$work/classes" "-Djava.library.path=$lib" Embed 2>"$work/err" || status=$?
cat "$work/err"
exit $status
