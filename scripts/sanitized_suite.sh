#!/usr/bin/env bash
# The whole test suite once more, against an ASan+UBSan build of everything
# native, built into build-asan/. Regina and the VM are not instrumented, so
# the sanitizer runtimes are preloaded into every process the tests start.
# A report ends its process, and so fails its test; AddressSanitizer's
# reports also go to files, so that one from a process whose failure a test
# does not see (a child it expects to die, say) fails the run all the same.
#
# No report is suppressed. Regina has one fault of its own that ASan sees:
# reading a command's output WITH OUTPUT STEM (or FIFO) it moves a partial
# line with an overlapping memcpy. No suppression rule is narrow enough for
# it: ASan matches a rule's library or function against every frame of the
# stack, and all our code that Regina calls runs below Regina's frames, so
# "interceptor_via_lib:libregina.so.3" would also hide our own over-reads
# there, and "interceptor_name:memcpy" our own bad copies. The tests read
# command output through files instead, which Regina gets right.
#
# usage: scripts/sanitized_suite.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKES_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs" >/dev/null
# A build dir configured without the option would pass the suite unchecked.
for build in jni12 jni11; do
    if ! readelf -d "build-asan/$build/libkestrane.so" | grep -q 'NEEDED.*libasan'; then
        echo "build-asan/$build/libkestrane.so is not built with AddressSanitizer" >&2
        exit 1
    fi
done

reports=$PWD/build-asan/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"

export LD_PRELOAD
LD_PRELOAD=$(cat build-asan/sanitizer_preload.txt)
# Leaks: the VM and Regina keep memory to the end of the process by design,
# and the suite has its own checks of what runs leave behind. SEGV: the VM
# takes its own null checks and safepoints through it and must see it first.
export ASAN_OPTIONS="detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:abort_on_error=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
# Every test but the one that installs the Debian package into a root of
# its own: there the package's programs run with a clean environment, so
# the runtimes cannot come first, and what it checks is the packaging, which
# the plain suite covers.
(cd build-asan && ctest --output-on-failure -j "$jobs" -E '^install/debian$') || status=1
if [ -n "$(ls -A "$reports")" ]; then
    for report in "$reports"/*; do
        echo "== sanitizer report $(basename "$report"):"
        cat "$report"
    done
    status=1
fi
exit $status
