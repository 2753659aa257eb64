#!/usr/bin/env bash
# Runs one Rexx test program with the real regina against one build and one
# JDK, and compares its standard output and standard error to the letter
# with the expected files beside it:
#   NAME.out / NAME.err, or NAME.<build>.out / NAME.<build>.err where a build
#   answers differently. A missing .err means "nothing on standard error".
# Any -Xcheck:jni complaint fails the test unless the test names it as
# expected in NAME.jnicheck (one grep pattern a line).
#
# With KES_BLESS=1 the actual output replaces the expected files it was
# compared with (read the diff before committing it).
#
# usage: run_rexx_test.sh BUILD_DIR BUILD JDK_HOME TEST.rexx [ARGS...]
set -u
build_dir=$1 build=$2 jdk=$3 test=$4
shift 4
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
unset CLASSPATH JVMDLL KESTRANE_HANDLER
cd "$work"

/usr/bin/regina "$test" "$@" >"$work/out" 2>"$work/raw.err"
rc=$?
grep -v '^Picked up JAVA_TOOL_OPTIONS:' "$work/raw.err" >"$work/err"

# The VM is never destroyed, so under -Xcheck:jni its periodic signal check
# can run while the process exits and report, on stdout, handlers it reads
# from memory already torn down. That report, when it ends the output, is
# the VM's exit and not the program's.
awk '{ line[NR] = $0 }
     END {
         last = NR
         for (i = NR; i >= 1; i--) {
             if (line[i] ~ /^Warning: SIG[A-Z0-9]+ handler modified!$/) { last = i - 1; continue }
             if (line[i] ~ /^ / || line[i] == "Signal Handlers:" || line[i] == "Consider using jsig library.") continue
             break
         }
         for (i = 1; i <= last; i++) print line[i]
     }' "$work/out" >"$work/out2" && mv "$work/out2" "$work/out"

status=0
if ! diff -u --label "expected stdout" --label "actual stdout" "$(pick out)" "$work/out"; then status=1; fi
checks=$(grep -n -E 'WARNING in native method|FATAL ERROR in native method|handler modified' "$work/err")
if [ -n "$checks" ]; then
    allowed=$(pick jnicheck)
    if [ "$allowed" = /dev/null ] || grep -v -f "$allowed" <<<"$checks" | grep -q .; then
        echo "JNI check complaints:"; echo "$checks"; status=1
    fi
    # The checker's reports are not part of the program's own output.
    awk '/WARNING in native method|FATAL ERROR in native method/{skip=1} skip&&/^$/{skip=0;next} !skip' "$work/err" >"$work/err2"
    mv "$work/err2" "$work/err"
fi
if ! diff -u --label "expected stderr" --label "actual stderr" "$(pick err)" "$work/err"; then status=1; fi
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
