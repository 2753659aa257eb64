#!/usr/bin/env bash
# Compiles and runs the Java program that follows README's example marker
# (by default "README example:"; README has more than one), with the
# command lines README gives, the build and jar named here.
#
# usage: readme_example.sh README JAVA_HOME JAR LIBRARY_DIR [MARKER]
set -euo pipefail
readme=$1 jdk=$2 jar=$3 lib=$4 marker="<!-- ${5:-README example:}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v marker="$marker" 'index($0, marker) == 1 { marked = 1; next }
     marked && /^```java/ { inside = 1; next }
     inside && /^```/ { exit }
     inside { print }' "$readme" >"$work/example"
main=$(sed -n 's/^public class \([A-Za-z0-9_]*\).*/\1/p' "$work/example" | head -n 1)
[ -n "$main" ] || { echo "no example after the marker in $readme" >&2; exit 1; }
mv "$work/example" "$work/$main.java"
"$jdk/bin/javac" -cp "$jar" -d "$work/classes" "$work/$main.java"
# Regina's trace lines on standard error come after the program's own output.
status=0
"$jdk/bin/java" -Xcheck:jni -cp "$jar:$work/classes" "-Djava.library.path=$lib" "$main" 2>"$work/err" || status=$?
cat "$work/err"
exit $status
