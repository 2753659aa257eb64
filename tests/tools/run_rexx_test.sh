#!/usr/bin/env bash
# Runs one Rexx test program with the real regina against one build and one
# JDK, and compares its standard output and standard error to the letter
# with the expected files beside it, NAME.out and NAME.err (a missing one
# means "nothing"); the exit code must be 0, or what NAME.rc says.
#
# NAME.<build>.out / NAME.<build>.err, where a build answers differently, take
# the place of the common files.
#
# The VM's exit-time report is dropped from standard output first
# (drop_exit_report); then any JNI complaint (jni_complaints.txt) in either
# stream fails the test.
#
# With KES_BLESS=1 the actual output replaces the expected files it was
# compared with (read the diff before committing it).
#
# The program runs in a folder of its own, with these tools on PATH.
#
# usage: run_rexx_test.sh BUILD_DIR BUILD JDK_HOME TEST.rexx [ARGS...]
set -u
build_dir=$1 build=$2 jdk=$3 test=$4
shift 4
tools=$(cd "$(dirname "$0")" && pwd)
dir=$(dirname "$test")
name=$(basename "$test" .rexx)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pick() {  # pick EXT: the build's own expected file, else the common one
    if [ -f "$dir/$name.$build.$1" ]; then echo "$dir/$name.$build.$1"
    elif [ -f "$dir/$name.$1" ]; then echo "$dir/$name.$1"
    else echo /dev/null; fi
}

export LD_LIBRARY_PATH="$build_dir/$build"      # RxFuncAdd and the VM find the same file
[ "$build" = jni11 ] && LD_LIBRARY_PATH="$LD_LIBRARY_PATH:$jdk/lib/server"  # overrides RUNPATH
export JAVA_HOME="$jdk"
export KES_BUILD="$build"
export KES_JAR="$build_dir/kestrane.jar"
export KES_FIXTURES="$build_dir/tests/fixtures"
export KES_TEST_CLASSPATH="$KES_JAR:$KES_FIXTURES"
export JAVA_TOOL_OPTIONS="-Xcheck:jni ${KES_EXTRA_JAVA_OPTIONS:-}"
export PATH="$tools:$PATH"
unset CLASSPATH JVMDLL KESTRANE_HANDLER
cd "$work"

drop_exit_report /usr/bin/regina "$test" "$@" >"$work/out" 2>"$work/raw.err"
rc=$?
grep -v '^Picked up JAVA_TOOL_OPTIONS:' "$work/raw.err" >"$work/err"

status=0
for ext in out err; do
    if ! diff -u --label "expected std$ext" --label "actual std$ext" "$(pick $ext)" "$work/$ext"; then
        status=1
    fi
done
grep -v -e '^#' -e '^$' "$tools/jni_complaints.txt" >"$work/complaints"
for ext in out err; do
    if grep -q -E -f "$work/complaints" "$work/$ext"; then
        echo "JNI check complaints on std$ext:"; grep -n -E -f "$work/complaints" "$work/$ext"; status=1
    fi
done
if [ "${KES_BLESS:-}" = 1 ]; then
    for ext in out err; do
        target=$(pick $ext)
        [ "$target" = /dev/null ] && target="$dir/$name.$ext"
        if [ -s "$work/$ext" ] || [ -f "$target" ]; then cp "$work/$ext" "$target"; fi
    done
fi
expected_rc=0
[ -f "$(pick rc)" ] && expected_rc=$(cat "$(pick rc)")
if [ "$rc" != "$expected_rc" ]; then echo "exit code $rc, expected $expected_rc"; status=1; fi
ls "$work"/hs_err_pid*.log >/dev/null 2>&1 && { echo "the VM left a fatal-error file"; cat "$work"/hs_err_pid*.log | head -40; status=1; }
exit $status
