#!/usr/bin/env bash
# The two things a newcomer does, on a fresh Debian 12 machine or any other:
#   ./run.sh demo    the tour: Rexx and Java programs using the bridge
#   ./run.sh test    the whole test suite, both builds, every JDK found; then
#                    the same suite against an ASan+UBSan build, then each
#                    fuzz target for 20 seconds. Any failure or finding fails it.
#   ./run.sh bench   the benchmark (not part of the tests)
# Each first installs the Debian packages that are missing and builds.
set -euo pipefail
cd "$(dirname "$0")"
verb=${1:-}
case "$verb" in
    demo|test|bench) ;;
    *) echo "usage: ./run.sh demo|test|bench" >&2; exit 2 ;;
esac
scripts/setup.sh
# Java's standard streams follow the locale; the tour and the tests print
# non-ASCII text and compare it byte for byte, so they speak UTF-8 whatever
# the machine was set up with. C.UTF-8 comes with every Debian system.
export LC_ALL=C.UTF-8
case "$verb" in
    demo) examples/demo.sh ;;
    test)
        # Every stage runs, so one run tells all that is wrong.
        jobs=${KES_JOBS:-$(nproc)}
        status=0
        echo "== Running the whole test suite (ctest, $jobs at once; each test's name and result as it ends)"
        (cd build && ctest --output-on-failure -j "$jobs") || status=1
        echo "== The suite again, against the sanitized build (ASan+UBSan, in build-asan/)"
        scripts/sanitized_suite.sh "$jobs" || status=1
        echo "== The fuzz targets, 20 seconds each (clang, in build-fuzz/)"
        scripts/fuzz.sh 20 "$jobs" || status=1
        exit $status ;;
    bench) bench/run.sh build ;;
esac
