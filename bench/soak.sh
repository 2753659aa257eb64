#!/usr/bin/env bash
# The soak: THREADS threads running a mix of Rexx (short runs, runs with KES
# calls through a handler and through the built-in command set, sources
# never seen before, syntax errors, refused KES calls, empty sources,
# nested runs with syntax errors) for SECONDS, printing the resident set,
# the thread count and the failures every REPORT seconds. Not a test.
#
# usage: bench/soak.sh [BUILD_DIR] [THREADS] [SECONDS] [REPORT]   (build/ 16 300 10)
#   KES_BENCH_BUILD=jni12|jni11   the library build (jni12)
#   KES_SOAK_HEAP=SIZE            the Java heap, fixed and touched at start (256m),
#                                 so the resident set's growth is native memory
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench="$build/bench"
[ -f "$bench/bench.env" ] || { echo "no $bench/bench.env: build $build first" >&2; exit 1; }
# shellcheck source=/dev/null
. "$bench/bench.env"
# Regina writes each syntax error to standard error; the soak's own lines go to standard output.
heap=${KES_SOAK_HEAP:-256m}
exec "$KES_BENCH_JAVA" "-Xms$heap" "-Xmx$heap" -XX:+AlwaysPreTouch "-Djava.library.path=$build/${KES_BENCH_BUILD:-jni12}" -cp "$build/kestrane.jar:$bench/classes" \
    com.ostvik.kes.bench.Soak "${2:-16}" "${3:-300}" "${4:-10}" 2>/dev/null
