package com.ostvik.kes.engines.rexx;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.Optional;
import java.util.concurrent.FutureTask;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Input that once took the whole process down, on the Java-first road: each
 * case asserts the clean outcome and that the thread runs Rexx normally
 * afterwards.
 */
class HardeningTest {
    /** Each fails while being parsed, some in code that never runs. */
    static List<Object[]> syntaxErrors() {
        return List.of(
            new Object[] {"say (", -36},
            new Object[] {"x = 1 +", -64},
            new Object[] {"do i = 1 to 3", -14},
            new Object[] {"/* never closed", -6},
            new Object[] {"return 1; never: procedure; say (", -36},
            new Object[] {"if 1 then", -14});
    }

    private static final String OUTER =
        "a = KES('before'); b = KES('nest'); c = KES('after'); return a '/' b '/' c";

    /** A syntax error in a run nested inside a KES call fails that run alone; the outer program goes on. */
    @ParameterizedTest
    @MethodSource("syntaxErrors")
    void syntaxErrorInANestedRun(String source, int expected) {
        Rexx inner = Rexx.withHandler(a -> "inner");
        Rexx outer = Rexx.withHandler(a -> {
            if (!a[0].equals("nest")) {
                return "outer:" + a[0];
            }
            RexxException e = assertThrows(RexxException.class, () -> inner.run(source));
            // Twice: the second finds no image kept for it either.
            RexxException again = assertThrows(RexxException.class, () -> inner.run(source));
            return e.returnCode() + "," + again.returnCode();
        });
        assertEquals("outer:before / " + expected + "," + expected + " / outer:after", outer.run(OUTER));
        assertEquals("outer:next", outer.run("return KES('next')"));
    }

    /** The raw method answers null for the failed nested run, as it does at the top level. */
    @ParameterizedTest
    @MethodSource("syntaxErrors")
    void syntaxErrorInANestedRawRun(String source, int expected) {
        RexxAndJava inner = new RexxAndJava(a -> "inner");
        RexxAndJava outer = new RexxAndJava(a -> a[0].equals("nest")
            ? String.valueOf(inner.jniRexxStart(source, null))
            : "outer:" + a[0]);
        outer.jniRegisterKES();
        assertEquals("outer:before / null / outer:after", outer.jniRexxStart(OUTER, null));
        assertEquals("inner", inner.jniRexxStart("return KES()", null));
    }

    /** Three levels down, a syntax error at the bottom reaches only the level that ran it. */
    @ParameterizedTest
    @ValueSource(ints = {1, 2, 3})
    void syntaxErrorDeepDown(int depth) {
        Rexx[] self = new Rexx[1];
        self[0] = Rexx.withHandler(a -> {
            int left = Integer.parseInt(a[0]);
            if (left == 0) {
                return String.valueOf(assertThrows(RexxException.class, () -> self[0].run("say (")).returnCode());
            }
            return self[0].run("return KES(arg(1) - 1) 'up" + left + "'", Integer.toString(left));
        });
        StringBuilder expected = new StringBuilder("-36");
        for (int level = 1; level < depth; ++level) {
            expected.append(" up").append(level);
        }
        assertEquals(expected.toString(), self[0].run("return KES(" + (depth - 1) + ")"));
    }

    /** A nested run that parses well runs as ever, and its image is kept like any other. */
    @ParameterizedTest
    @ValueSource(ints = {1, 2})
    void goodNestedRunsStillRun(int times) {
        Rexx inner = Rexx.withHandler(a -> "in:" + a[0]);
        Rexx outer = Rexx.withHandler(a -> {
            StringBuilder all = new StringBuilder();
            for (int i = 0; i < times; ++i) {
                all.append(inner.run("parse arg n; return KES(n * 2)", a[0]));
            }
            return all.toString();
        });
        assertEquals("in:14".repeat(times), outer.run("return KES(7)"));
    }

    /** Sources with no clause, on which the interpreter itself crashes. */
    static List<String> nothingToRun() {
        return List.of("", " ", "\n", "\t\r\n\f\u000b", ";", ";;", " ; /* x */ ;", "/* */", "/* /* nested */ */",
            "-- a line comment", "-- one\n-- two\n", "#!/usr/bin/regina", "#!/usr/bin/regina\n;\n", "\u001a", ",",
            "/*\n*/\n", "/* -- */");
    }

    @ParameterizedTest
    @MethodSource("nothingToRun")
    void sourceWithNoClauseReturnsNothing(String source) {
        Rexx rexx = Rexx.withHandler(a -> "ok");
        assertNull(rexx.run(source));
        assertEquals(Optional.empty(), rexx.call(source, "an argument"));
        RexxAndJava raw = new RexxAndJava(a -> "ok");
        raw.jniRegisterKES();
        assertNull(raw.jniRexxStart(source, null));
        assertEquals("ok", rexx.run("return KES()"));
    }

    @ParameterizedTest
    @MethodSource("nothingToRun")
    void nestedSourceWithNoClauseReturnsNothing(String source) {
        Rexx inner = Rexx.withHandler(a -> "inner");
        Rexx outer = Rexx.withHandler(a -> String.valueOf(inner.run(source)));
        assertEquals("null", outer.run("return KES()"));
    }

    /**
     * Every two thousand runs a thread's interpreter gives its pools back and
     * starts afresh (its registrations gone); what the bridge had registered
     * there, on either road, is registered again, and the queue starts empty.
     */
    @Test
    void registrationsSurviveFreshStarts() throws Exception {
        FutureTask<String> task = new FutureTask<>(() -> {
            RexxAndJava raw = new RexxAndJava(a -> "raw");
            assertEquals("0 0", raw.jniRexxStart(
                "a = RxFuncAdd('KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'); b = KesLoadFuncs(); return a b", null));
            raw.jniRegisterKES();
            Rexx rexx = Rexx.withHandler(a -> "api");
            StringBuilder seen = new StringBuilder();
            for (int i = 1; i <= 25_000; ++i) {
                String r = i % 2 == 0 ? rexx.run("return KES()") : raw.jniRexxStart("return KES()", null);
                if (!r.equals(i % 2 == 0 ? "api" : "raw")) {
                    return "run " + i + ": " + r;
                }
                if (i % 5_000 == 0) {
                    seen.append(raw.jniRexxStart("return RxFuncQuery('KesDropFuncs') KesInvokedBy()", null)).append(';');
                }
            }
            return seen.toString();
        });
        Thread thread = new Thread(task);
        thread.start();
        assertEquals("0 1;".repeat(5), task.get());
    }

    /** A NUL used to end the program silently where it stood. */
    @ParameterizedTest
    @ValueSource(strings = {"\u0000", "x=1\u0000; x=2; return x", "return 'a\u0000b'", "say 1\n\u0000"})
    void nulInTheSourceIsRefused(String source) {
        Rexx rexx = Rexx.withHandler(a -> "ok");
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> rexx.run(source));
        assertTrue(e.getMessage().contains("NUL character at byte " + source.indexOf('\u0000')), e.getMessage());
        RexxAndJava raw = new RexxAndJava(a -> "ok");
        raw.jniRegisterKES();
        assertThrows(IllegalArgumentException.class, () -> raw.jniRexxStart(source, null));
        assertEquals("ok", rexx.run("return KES()"));
        // In an argument a NUL is data, as ever.
        assertEquals("a\u0000b", rexx.run("return arg(1)", "a\u0000b"));
    }
}
