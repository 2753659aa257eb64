#!/usr/bin/env bash
# The benchmark, in one go: every figure, its reference and the target, as
# one table. Not part of the tests; a few minutes with the defaults.
#
# usage: bench/run.sh [BUILD_DIR]        (default: build/)
#
#   KES_BENCH_BUILD=jni12|jni11   the library build to measure (jni12)
#   KES_BENCH_RSS_CALLS=N         KES calls for the resident-set figure (10000000)
#   KES_BENCH_CALLS=N             KES calls per timed loop (2000000)
#   KES_BENCH_SECONDS=S           seconds per thread-count run (3)
#   KES_BENCH_QUICK=1             small counts everywhere, for a look in seconds
#   KES_BENCH_TABLE=FILE          only print the table of a former run's
#                                 BUILD_DIR/bench/last-results.txt
#
# Rows indented under a figure explain it; the "bare" thread rows run the
# same script in a C++ host with a no-op KES, so they show what Regina alone
# allows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
lib=${KES_BENCH_BUILD:-jni12}
bench="$build/bench"
[ -f "$bench/bench.env" ] || { echo "no $bench/bench.env: build $build first" >&2; exit 1; }
# shellcheck source=/dev/null
. "$bench/bench.env"

calls=${KES_BENCH_CALLS:-2000000}
rss_calls=${KES_BENCH_RSS_CALLS:-10000000}
seconds=${KES_BENCH_SECONDS:-3}
runs=20000       # trivial-script runs per timing
proc_runs=50     # regina processes
reps=5           # the best of these counts, against others' noise
say_lines=200000 # SAY lines per timing
halts=500        # halts timed for the latency
if [ "${KES_BENCH_QUICK:-0}" = 1 ]; then
    calls=200000 rss_calls=${KES_BENCH_RSS_CALLS:-1000000} seconds=1 runs=2000 proc_runs=10 reps=3
    say_lines=20000 halts=50
fi
kes_per_run=20   # KES calls in each threaded run of the loop script
ncpu=$(nproc)
thread_counts=$(printf '%s\n' 1 2 4 "$ncpu" | awk '!seen[$0]++' | tr '\n' ' ')

# Rhino's and Groovy's javax.script engines, measured beside ours: Debian's
# rhino and groovy, installed here when missing (the tests do not need them).
script_packages=()
for p in rhino groovy; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || script_packages+=("$p")
done
if [ ${#script_packages[@]} -gt 0 ] && [ "$(id -u)" -eq 0 ]; then
    echo "== installing for the script engine figures: ${script_packages[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${script_packages[@]}" >/dev/null ||
        echo "   (not installed: their rows stay empty)"
fi
script_engines=/usr/share/java/rhino.jar:/usr/share/java/groovy-all.jar

rexx="$root/bench/rexx"
classes="$bench/classes"
jar="$build/kestrane.jar"
results=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$results" "$work"' EXIT

export JAVA_HOME="$KES_BENCH_JDK"
export LD_LIBRARY_PATH="$build/$lib"
[ "$lib" = jni11 ] && LD_LIBRARY_PATH="$LD_LIBRARY_PATH:$KES_BENCH_JVM_DIR"
export KESTRANE_HANDLER=com.ostvik.kes.bench.EchoHandler
unset CLASSPATH JVMDLL JAVA_TOOL_OPTIONS
cd "$work"

step() { printf '%-60s' "$*"; }
collect() {  # runs a driver, keeps its RESULT lines
    local t0=$SECONDS
    "$@" >"$work/out"
    grep '^RESULT ' "$work/out" >>"$results" || true
    printf '%4ds\n' $((SECONDS - t0))
}

if [ -n "${KES_BENCH_TABLE:-}" ]; then
    cp "$KES_BENCH_TABLE" "$results"
else
echo "Kestrane benchmark: $lib build in $build, $(basename "$KES_BENCH_JDK"), $ncpu CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
step "floor: no-op external function in the loop"
collect "$bench/kes_bench_rexx_host" noop "$rexx/kes_loop.rexx" "$calls" "$reps"
step "floor: the JNI work of one KES call, in C++"
collect "$bench/kes_bench_jni_harness" "$jar:$classes" "$calls" "$reps" "$build/$lib/libkestrane.so"
step "floor measured whole: a minimal gateway in the loop"
collect "$bench/kes_bench_minimal_gateway" "$classes" "$rexx/kes_loop.rexx" "$calls" "$reps"
step "bare RexxStart of the trivial script"
collect "$bench/kes_bench_rexx_host" start "$rexx/trivial.rexx" "$runs" "$reps"
step "Rexx first: KES loop, then $rss_calls calls for the RSS"
collect /usr/bin/regina "$rexx/rexx_first.rexx" "$jar:$classes" "$rexx/kes_loop.rexx" "$calls" "$reps" "$rss_calls"
grep '^SAMPLE ' "$work/out" >"$work/samples" || true
java=("$KES_BENCH_JAVA" "-Djava.library.path=$build/$lib" -cp "$jar:$classes" com.ostvik.kes.bench.JavaFirstBench)
step "Java first: KES loop under Rexx.run"
collect "${java[@]}" kes-loop "$rexx/kes_loop.rexx" "$calls" "$reps"
step "Java first: jniRexxStart of the trivial script"
collect "${java[@]}" start "$rexx/trivial.rexx" "$runs" "$reps"
step "ProcessBuilder(\"regina\", file)"
collect "${java[@]}" process "$rexx/trivial.rexx" "$proc_runs"
java_rc=("$KES_BENCH_JAVA" "-Djava.library.path=$build/$lib" -cp "$jar:$classes" com.ostvik.kes.engines.rexx.RunControlBench)
step "run control: the former run, Rexx.run, Rexx.run with a Writer"
collect "${java_rc[@]}" overhead "$rexx/trivial.rexx" "$runs" "$reps"
step "run control: SAY to fd 1 on /dev/null, SAY to a Writer"
t0=$SECONDS
# Its figures come on standard error, so that SAY's own fd 1 can go to /dev/null.
"${java_rc[@]}" say "$say_lines" "$reps" 2>&1 >/dev/null | grep '^RESULT ' >>"$results" || true
printf '%4ds\n' $((SECONDS - t0))
step "run control: $halts halts of a busy loop by interrupt()"
collect "${java_rc[@]}" halt "$halts"
step "javax.script: Rexx, Rhino and Groovy engines"
collect "$KES_BENCH_JAVA" "-Djava.library.path=$build/$lib" -cp "$jar:$classes:$script_engines" \
    com.ostvik.kes.bench.ScriptEngineBench "$runs" "$reps" "$root/bench/script"
step "threads: $thread_counts× ${seconds}s, $kes_per_run KES per run"
# shellcheck disable=SC2086
collect "${java[@]}" threads "$rexx/kes_run.rexx" "$kes_per_run" "$seconds" $thread_counts
step "threads, bare Regina and a no-op KES, for reference"
# shellcheck disable=SC2086
collect "$bench/kes_bench_rexx_host" threads "$rexx/kes_run.rexx" "$kes_per_run" "$seconds" $thread_counts

cp "$results" "$bench/last-results.txt"
cp "$work/samples" "$bench/last-samples.txt"
fi
[ -f "$work/samples" ] || cp "$bench/last-samples.txt" "$work/samples" 2>/dev/null || : >"$work/samples"
echo
awk -v ncpu="$ncpu" -v counts="$thread_counts" -v samples="$work/samples" '
$1 == "RESULT" { v[$2] = $3 }
function row(name, value, ref, ratio, target, met) {
    printf "%-44s %14s %-30s %9s %-10s %s\n", name, value, ref, ratio, target, met
}
function verdict(ok) { return ok ? "met" : "MISSED" }
END {
    row("figure", "measured", "against", "ratio", "target", "")
    row("------", "--------", "-------", "-----", "------", "")
    floor = v["noop_ns"] + v["jni_ns"]
    row("KES round trip, Rexx first (regina)", sprintf("%.0f ns", v["kes_rexx_first_ns"]),
        sprintf("floor %.0f ns", floor), sprintf("%.2fx", v["kes_rexx_first_ns"] / floor), "<= 1.25x",
        verdict(v["kes_rexx_first_ns"] <= 1.25 * floor))
    row("KES round trip, Java first (Rexx.run)", sprintf("%.0f ns", v["kes_java_first_ns"]),
        sprintf("floor %.0f ns", floor), sprintf("%.2fx", v["kes_java_first_ns"] / floor), "<= 1.25x",
        verdict(v["kes_java_first_ns"] <= 1.25 * floor))
    row("  floor: no-op external function call", sprintf("%.0f ns", v["noop_ns"]), "", "", "", "")
    row("  floor: JNI work in C++, refs deleted", sprintf("%.0f ns", v["jni_ns"]), "", "", "", "")
    row("  same, one local frame per call", sprintf("%.0f ns", v["jni_frame_ns"]),
        sprintf("refs deleted %.0f ns", v["jni_ns"]), sprintf("%.2fx", v["jni_frame_ns"] / v["jni_ns"]), "", "")
    row("  same, the JNI sequence of KES", sprintf("%.0f ns", v["replica_ns"]),
        sprintf("refs deleted %.0f ns", v["jni_ns"]), sprintf("%.2fx", v["replica_ns"] / v["jni_ns"]), "", "")
    row("    without entry/exit exception checks", sprintf("%.0f ns", v["replica_no_entry_exit_ns"]), "", "", "", "")
    row("    with only the check after the call", sprintf("%.0f ns", v["replica_no_extra_checks_ns"]), "", "", "", "")
    row("    without the local frame", sprintf("%.0f ns", v["replica_no_frame_ns"]), "", "", "", "")
    row("    through RexxAndJava and its handler", sprintf("%.0f ns", v["replica_bridge_ns"]), "", "", "", "")
    row("  minimal gateway in the loop, whole", sprintf("%.0f ns", v["minimal_gateway_ns"]),
        sprintf("floor %.0f ns", floor), sprintf("%.2fx", v["minimal_gateway_ns"] / floor), "", "")
    row("  KES, Rexx first, against it", sprintf("%.0f ns", v["kes_rexx_first_ns"]),
        sprintf("minimal %.0f ns", v["minimal_gateway_ns"]), sprintf("%.2fx", v["kes_rexx_first_ns"] / v["minimal_gateway_ns"]), "", "")
    row("jniRexxStart, trivial script", sprintf("%.2f us", v["jni_rexx_start_us"]),
        sprintf("bare RexxStart %.2f us", v["bare_start_us"]), sprintf("%.2fx", v["jni_rexx_start_us"] / v["bare_start_us"]),
        "<= 1.1x", verdict(v["jni_rexx_start_us"] <= 1.1 * v["bare_start_us"]))
    row("  Rexx.run, tokenised image reused", sprintf("%.2f us", v["rexx_run_us"]),
        sprintf("bare, from image %.2f us", v["bare_image_us"]), sprintf("%.2fx", v["rexx_run_us"] / v["bare_image_us"]), "", "")
    row("Rexx.run, no destination set", sprintf("%.2f us", v["rexx_run_now_us"]),
        sprintf("former run %.2f us", v["former_run_us"]), sprintf("%.2fx", v["rexx_run_now_us"] / v["former_run_us"]),
        "<= 1.02x", verdict(v["rexx_run_now_us"] <= 1.02 * v["former_run_us"]))
    row("  the same with a Writer for SAY", sprintf("%.2f us", v["rexx_run_writer_us"]),
        sprintf("former run %.2f us", v["former_run_us"]), sprintf("%.2fx", v["rexx_run_writer_us"] / v["former_run_us"]), "", "")
    row("SAY line captured to a Writer", sprintf("%.0f ns", v["say_writer_ns"]),
        sprintf("fd 1 on /dev/null %.0f ns", v["say_fd_ns"]), sprintf("%.2fx", v["say_writer_ns"] / v["say_fd_ns"]),
        "<= 2x", verdict(v["say_writer_ns"] <= 2 * v["say_fd_ns"]))
    row("Halt latency, interrupt() to the end of the run", sprintf("%.0f us", v["halt_median_us"]),
        sprintf("p90 %.0f us, max %.0f us", v["halt_p90_us"], v["halt_max_us"]), "", "< 1000 us median",
        verdict(v["halt_median_us"] < 1000))
    row("CompiledScript.eval, return 1", sprintf("%.2f us", v["kes_compiled_us"]),
        sprintf("Rexx.run, image %.2f us", v["rexx_run_us"]), sprintf("%.2fx", v["kes_compiled_us"] / v["rexx_run_us"]),
        "<= 1.15x", verdict(v["kes_compiled_us"] <= 1.15 * v["rexx_run_us"]))
    row("ScriptEngine.eval(String), the same again", sprintf("%.2f us", v["kes_eval_us"]),
        sprintf("Rexx.run, image %.2f us", v["rexx_run_us"]), sprintf("%.2fx", v["kes_eval_us"] / v["rexx_run_us"]),
        "<= 1.3x", verdict(v["kes_eval_us"] <= 1.3 * v["rexx_run_us"]))
    for (e = 1; e <= 2; e++) {
        id = e == 1 ? "rhino" : "groovy"
        label = e == 1 ? "Rhino" : "Groovy"
        if (!((id "_compiled_us") in v)) { row("  " label ": not installed", "", "", "", "", ""); continue }
        row(sprintf("  %s: compiled 1 / eval(\"1\")", label), sprintf("%.2f us", v[id "_compiled_us"]),
            sprintf("eval %.2f us", v[id "_eval_us"]), "", "", "")
    }
    row("50-line procedure: Rexx.run, image", sprintf("%.1f us", v["proc_rexx_run_us"]), "", "", "", "")
    for (e = 0; e <= 2; e++) {
        id = e == 0 ? "kes" : e == 1 ? "rhino" : "groovy"
        label = e == 0 ? "Rexx engine" : e == 1 ? "Rhino" : "Groovy"
        if (!(("proc_" id "_compiled_us") in v)) continue
        row(sprintf("  %s: compiled / eval(String)", label), sprintf("%.1f us", v["proc_" id "_compiled_us"]),
            sprintf("eval %.1f us", v["proc_" id "_eval_us"]),
            sprintf("%.2fx", v["proc_" id "_compiled_us"] / v["proc_rexx_run_us"]), "", "")
    }
    row("ProcessBuilder(\"regina\", file), per run", sprintf("%.2f ms", v["process_ms"]),
        sprintf("jniRexxStart %.2f us", v["jni_rexx_start_us"]), sprintf("%.0fx", v["process_ms"] * 1000 / v["jni_rexx_start_us"]), "", "")
    growth = v["rss_after_kib"] - v["rss_before_kib"]
    row(sprintf("RSS growth over %.0e KES calls, Rexx first", v["rss_calls"]), sprintf("%+d KiB", growth),
        sprintf("%d -> %d KiB", v["rss_before_kib"], v["rss_after_kib"]), "", "< 1024 KiB", verdict(growth < 1024))
    row("  RSS right after KesLoadJava", sprintf("%d KiB", v["rss_loaded_kib"]), "", "", "", "")
    n = split(counts, c, " ")
    for (k = 1; k <= 4; k++) {
        kind = k == 1 ? "threads_start" : k == 2 ? "threads_run" : k == 3 ? "bare_threads_parse" : "bare_threads_image"
        label = k == 1 ? "jniRexxStart" : k == 2 ? "Rexx.run" : k == 3 ? "bare RexxStart, parsed" : "bare RexxStart, image"
        one = v[kind "_1"]
        for (i = 1; i <= n; i++) {
            t = c[i]
            r = v[kind "_" t]
            if (t == 1) {
                row(sprintf("threads: %s, 1 thread", label), sprintf("%.0f runs/s", r), "", "", "", "")
            } else {
                row(sprintf("threads: %s, %d threads", label, t), sprintf("%.0f runs/s", r),
                    sprintf("1 thread x %d", t), sprintf("%.2fx", r / one), sprintf(">= %.1fx", 0.8 * t),
                    k <= 2 ? verdict(r >= 0.8 * t * one) : "(reference)")
            }
        }
    }
    m = 0
    while ((getline line < samples) > 0) { split(line, s, " "); ss[++m] = s[3] }
    if (m > 0) {
        printf "\nRSS every tenth of the calls, KiB:"
        for (i = 1; i <= m; i++) printf " %s", ss[i]
        printf "\n"
    }
}' "$results"
