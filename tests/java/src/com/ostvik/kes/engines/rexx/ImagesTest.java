package com.ostvik.kes.engines.rexx;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;

import org.junit.jupiter.api.Test;

/**
 * Rexx.run keeps each script's tokenised image and finds it again by the
 * very string object, or by its text. A run from an image must behave as
 * one that parsed: its own source lines, its own arguments, its own result,
 * whichever way the image was found and on whichever thread.
 */
class ImagesTest {
    /**
     * Answers its source lines through SOURCELINE, which a run from an image
     * reads from the source it is given. Line 2 tells the scripts apart; line
     * 1 also carries the clause that starts the run in its environment.
     */
    private static String script(int n) {
        return "\n/* script " + n + " */\nr = sourceline(2) sourceline()\nreturn r arg(1)";
    }

    private static String expected(int n, String arg) {
        return "/* script " + n + " */ 4 " + arg;
    }

    @Test
    void sameStringTextsAndMoreScriptsThanAThreadRemembers() {
        Rexx rexx = Rexx.withHandler(a -> "unused");
        List<String> scripts = new ArrayList<>();
        for (int n = 0; n < 12; n++) {
            scripts.add(script(n));
        }
        for (int round = 0; round < 3; round++) {
            for (int n = 0; n < scripts.size(); n++) {
                String arg = "r" + round;
                assertEquals(expected(n, arg), rexx.run(scripts.get(n), arg), "same string, script " + n);
                // An equal text in another string object: found by its text.
                assertEquals(expected(n, arg), rexx.run(new String(scripts.get(n).toCharArray()), arg),
                    "equal text, script " + n);
            }
        }
    }

    @Test
    void failedRunsKeepNothingAndStillFail() {
        Rexx rexx = Rexx.withHandler(a -> "unused");
        String bad = "say 'x'\nreturn 1 +";
        for (int i = 0; i < 3; i++) {
            assertThrows(RexxException.class, () -> rexx.run(bad));
        }
        String failsLater = "if arg(1) = 'boom' then x = 1 / 0\nreturn 'fine'";
        assertEquals("fine", rexx.run(failsLater, "calm"));
        RexxException e = assertThrows(RexxException.class, () -> rexx.run(failsLater, "boom"));
        assertEquals(-42, e.returnCode());
        assertEquals("fine", rexx.run(failsLater, "calm"));
    }

    @Test
    void oneStringOnManyThreads() throws Exception {
        String shared = script(99);
        Rexx rexx = Rexx.withHandler(a -> "unused");
        ExecutorService pool = Executors.newFixedThreadPool(6);
        try {
            List<Future<String>> done = new ArrayList<>();
            for (int t = 0; t < 6; t++) {
                final String arg = "t" + t;
                done.add(pool.submit(() -> {
                    for (int i = 0; i < 500; i++) {
                        String got = rexx.run(shared, arg);
                        if (!got.equals(expected(99, arg))) {
                            return got;
                        }
                    }
                    return "ok";
                }));
            }
            for (Future<String> f : done) {
                assertEquals("ok", f.get());
            }
        } finally {
            pool.shutdown();
        }
    }
}
