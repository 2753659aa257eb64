#!/usr/bin/env bash
# What a Java program pays for the jar finding its own library: the first
# Rexx.create() of a fresh VM (find, check, load the library; make the
# command set), with the library
#   path     along java.library.path (no hashing, nothing written),
#   cached   the jar's copy already in the cache (hashed before loading),
#   fresh    an empty cache (copied out of the jar, hashed, put in place),
# side by side in one run, each in RUNS fresh VMs; best and median, and the
# ratio of the medians to "path". Not part of the tests.
# usage: bench/load.sh [BUILD_DIR]      KES_LOAD_RUNS=N (default 15)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench="$build/bench"
[ -f "$bench/bench.env" ] || { echo "no $bench/bench.env: build $build first" >&2; exit 1; }
# shellcheck source=/dev/null
. "$bench/bench.env"
runs=${KES_LOAD_RUNS:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset CLASSPATH JAVA_TOOL_OPTIONS LD_LIBRARY_PATH XDG_CACHE_HOME
cp="$build/kestrane.jar:$bench/classes"

once() {  # once MODE: one fresh VM; appends its figures to $work/MODE
    local mode=$1 opts=(--enable-native-access=ALL-UNNAMED "-Dkestrane.cache=$work/cache")
    case $mode in
        path) opts+=("-Djava.library.path=$build/jni12") ;;
        fresh) rm -rf "$work/cache" ;;
    esac
    "$KES_BENCH_JAVA" "${opts[@]}" -cp "$cp" com.ostvik.kes.bench.LoadBench |
        awk -v mode="$mode" '/^RESULT first-create / { print $3 / 1e6 }' >>"$work/$mode"
}
once cached   # fills the cache
: >"$work/cached"
# Interleaved, so that the machine's drift touches every mode alike.
for _ in $(seq 1 "$runs"); do
    for mode in path cached fresh; do
        once "$mode"
    done
done

echo "First Rexx.create() of a fresh VM, $runs VMs each, $(basename "$KES_BENCH_JDK"), load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %10s %10s %8s\n' library "best ms" "median ms" "x path"
base=$(sort -n "$work/path" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
for mode in path cached fresh; do
    sort -n "$work/$mode" | awk -v mode="$mode" -v base="$base" '
        { v[NR] = $1 } END { m = v[int((NR + 1) / 2)]; printf "%-8s %10.2f %10.2f %8.2f\n", mode, v[1], m, m / base }'
done
