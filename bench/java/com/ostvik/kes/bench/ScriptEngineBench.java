package com.ostvik.kes.bench;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

import javax.script.Compilable;
import javax.script.CompiledScript;
import javax.script.ScriptEngine;
import javax.script.ScriptEngineManager;

import com.ostvik.kes.engines.rexx.Rexx;

/**
 * The javax.script figures: the Rexx engine's compiled and plain evals
 * against Rexx.run of the same source from its image, and beside them
 * Rhino's and Groovy's engines (when their jars are on the class path),
 * for a trivial script and for the 50-line procedure written in each
 * language. Prints "RESULT name value" lines, microseconds per eval, best
 * of the repetitions, every case timed in turn within each repetition.
 *
 * <pre>
 *   ScriptEngineBench RUNS REPS SCRIPT_DIR      RUNS evals of the trivial script, RUNS/10 of the procedure
 * </pre>
 */
public final class ScriptEngineBench {
    private ScriptEngineBench() {
    }

    @FunctionalInterface
    private interface Eval {
        Object run() throws Exception;
    }

    private record Case(String name, Eval eval, int runs) {}

    public static void main(String[] argv) throws Exception {
        int runs = Integer.parseInt(argv[0]);
        int reps = Integer.parseInt(argv[1]);
        Path dir = Path.of(argv[2]);
        int procRuns = Math.max(10, runs / 10);
        ScriptEngineManager manager = new ScriptEngineManager();
        List<Case> cases = new ArrayList<>();
        String expected = null;

        Rexx rexx = Rexx.create();
        String rexxProc = read(dir.resolve("procedure.rexx"));
        cases.add(new Case("rexx_run_us", () -> rexx.run("return 1"), runs));
        cases.add(new Case("proc_rexx_run_us", () -> rexx.run(rexxProc), procRuns));
        expected = rexx.run(rexxProc);

        String[][] engines = {
            {"rexx", "kes", "return 1", "procedure.rexx"},
            {"rhino", "rhino", "1", "procedure.js"},
            {"groovy", "groovy", "1", "procedure.groovy"},
        };
        for (String[] e : engines) {
            ScriptEngine engine;
            try {
                engine = manager.getEngineByName(e[0]);
            } catch (RuntimeException | LinkageError broken) {
                System.out.println("NOTE the " + e[0] + " engine did not start: " + broken);
                continue;
            }
            if (engine == null) {
                System.out.println("NOTE no " + e[0] + " engine on the class path");
                continue;
            }
            String trivial = e[2];
            String proc = read(dir.resolve(e[3]));
            CompiledScript compiledTrivial = ((Compilable) engine).compile(trivial);
            CompiledScript compiledProc = ((Compilable) engine).compile(proc);
            String answer = String.valueOf(compiledProc.eval());
            if (!answer.equals(expected)) {
                throw new IllegalStateException(e[0] + "'s procedure answered '" + answer + "', not '" + expected + "'");
            }
            cases.add(new Case(e[1] + "_compiled_us", compiledTrivial::eval, runs));
            cases.add(new Case(e[1] + "_eval_us", () -> engine.eval(trivial), runs));
            cases.add(new Case("proc_" + e[1] + "_compiled_us", compiledProc::eval, procRuns));
            cases.add(new Case("proc_" + e[1] + "_eval_us", () -> engine.eval(proc), procRuns));
        }

        // Warmed up for a fifth of its runs, or a second at most; a slow case
        // (Rhino compiling at each eval) then runs as many times as fill a
        // quarter of a second, so the whole stays within a minute or so.
        int[] counts = new int[cases.size()];
        for (int k = 0; k < cases.size(); k++) {
            Case c = cases.get(k);
            long t0 = System.nanoTime();
            int warm = 0;
            while (warm < c.runs() / 5 + 100 && System.nanoTime() - t0 < 1_000_000_000L) {
                c.eval().run();
                warm++;
            }
            double perRun = (System.nanoTime() - t0) / (double) warm;
            counts[k] = (int) Math.max(10, Math.min(c.runs(), 250e6 / perRun));
        }
        double[] best = new double[cases.size()];
        Arrays.fill(best, Double.MAX_VALUE);
        for (int r = 0; r < reps; r++) {
            for (int k = 0; k < cases.size(); k++) {
                Case c = cases.get(k);
                long t0 = System.nanoTime();
                for (int i = 0; i < counts[k]; i++) {
                    c.eval().run();
                }
                best[k] = Math.min(best[k], (System.nanoTime() - t0) / 1e3 / counts[k]);
            }
        }
        for (int k = 0; k < cases.size(); k++) {
            System.out.printf("RESULT %s %.6g%n", cases.get(k).name(), best[k]);
        }
    }

    private static String read(Path file) throws IOException {
        return Files.readString(file, StandardCharsets.UTF_8);
    }
}
