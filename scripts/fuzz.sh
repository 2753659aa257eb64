#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang into build-fuzz/ and
# runs each for a fixed time from its corpus in tests/fuzz/corpus/. A crash,
# a sanitizer report, a mismatch with a target's reference, a hang or a
# blown memory limit fails the run; the input that did it is kept in
# build-fuzz/artifacts/ and printed in hex.
#
# The corpora in the repository are only read. New inputs that widened the
# coverage go to build-fuzz/corpus/TARGET; to keep them, merge them in:
#   build-fuzz/fuzz/fuzz_TARGET -merge=1 tests/fuzz/corpus/TARGET build-fuzz/corpus/TARGET
#
# usage: scripts/fuzz.sh [SECONDS_PER_TARGET [JOBS]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
jobs=${2:-$(nproc)}
targets=(text_codec stem_names class_path)

cxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$cxx" ]; then
    echo "clang++ not found: install the Debian packages clang-14 and libclang-rt-14-dev" >&2
    exit 1
fi
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" -DKES_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target kes_fuzzers >/dev/null

artifacts=$PWD/build-fuzz/artifacts
rm -rf "$artifacts"
mkdir -p "$artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for t in "${targets[@]}"; do
    found=$PWD/build-fuzz/corpus/$t
    mkdir -p "$found"
    log=$PWD/build-fuzz/$t.log
    echo "== fuzz $t for ${seconds}s"
    # The first folder takes what the run finds; the repository's is read.
    # The functions' own messages (a refused stem, say) go to stderr by
    # design: closed, while libFuzzer and the sanitizers still report.
    if "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -close_fd_mask=2 -artifact_prefix="$artifacts/$t-" -print_final_stats=1 \
            "$found" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
        grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
    else
        echo "finding in $t:"
        tail -60 "$log"
        for a in "$artifacts/$t-"*; do
            [ -e "$a" ] && { echo "input $(basename "$a"):"; od -An -tx1 -v "$a" | head -20; }
        done
        status=1
    fi
done
exit $status
