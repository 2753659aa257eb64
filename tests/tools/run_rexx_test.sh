#!/usr/bin/env bash
# Runs one Rexx test program with the real regina against one build and one
# JDK, and compares its standard output and standard error to the letter
# with the expected files beside it, NAME.out and NAME.err (a missing one
# means "nothing"); the exit code must be 0, or what NAME.rc says.
#
# The builds share the expected files. Where they answer differently, a row
# that starts with a build's name in brackets ("[jni11] ") belongs to that
# build alone, and the marker is not part of the row; every other row
# belongs to every build.
#
# The VM's exit-time report is dropped from standard output first
# (drop_exit_report); then any JNI complaint (jni_complaints.txt) in either
# stream fails the test.
#
# With KES_BLESS=1 the expected files take what this build printed, the
# other build's rows kept as they were, and rows both print unmarked. Bless
# on both builds, then read the diff before committing it.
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

# The builds are the folders of the build directory that hold the library.
builds=$(cd "$build_dir" && for lib in */libkestrane.so; do echo "${lib%/libkestrane.so}"; done | sort)

# view FILE BUILD: the rows of FILE that belong to BUILD, markers taken off.
view() {
    [ -f "$1" ] || return 0
    awk -v build="$2" -v builds="$builds" '
        BEGIN { n = split(builds, b); for (i = 1; i <= n; i++) known["[" b[i] "] "] = 1 }
        match($0, /^\[[A-Za-z0-9_]+\] /) && (substr($0, 1, RLENGTH) in known) {
            if (substr($0, 1, RLENGTH) == "[" build "] ") print substr($0, RLENGTH + 1)
            next
        }
        { print }' "$1"
}

# bless EXT: NAME.EXT rewritten from this build's output and the other
# build's view of it: rows alike stay unmarked, the rest carry their build.
bless() {
    local file="$dir/$name.$1" others other first second
    others=$(grep -vx "$build" <<<"$builds")
    if [ -z "$others" ]; then
        cp "$work/$1" "$work/merged"
    elif [ "$(wc -l <<<"$others")" -eq 1 ]; then
        other=$others
        view "$file" "$other" >"$work/$1.$other"
        cp "$work/$1" "$work/$1.$build"
        # The same file whichever build is blessed last: the views in name order.
        first=$(sort <<<"$build"$'\n'"$other" | head -1)
        second=$(sort <<<"$build"$'\n'"$other" | tail -1)
        diff --old-line-format="[$first] %L" --new-line-format="[$second] %L" --unchanged-line-format='%L' \
             "$work/$1.$first" "$work/$1.$second" >"$work/merged"
    else
        echo "KES_BLESS: $file: merging more than two builds is not done here; edit it by hand"
        return
    fi
    if [ -s "$work/merged" ]; then cp "$work/merged" "$file"; else rm -f "$file"; fi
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
    view "$dir/$name.$ext" "$build" >"$work/expected.$ext"
    if ! diff -u --label "expected std$ext" --label "actual std$ext" "$work/expected.$ext" "$work/$ext"; then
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
    # Builds and JDKs bless side by side under ctest -j: one at a time per folder.
    exec 9<"$dir"
    flock 9
    for ext in out err; do bless $ext; done
    exec 9<&-
fi
expected_rc=$(view "$dir/$name.rc" "$build")
if [ "$rc" != "${expected_rc:-0}" ]; then echo "exit code $rc, expected ${expected_rc:-0}"; status=1; fi
ls "$work"/hs_err_pid*.log >/dev/null 2>&1 && { echo "the VM left a fatal-error file"; cat "$work"/hs_err_pid*.log | head -40; status=1; }
exit $status
