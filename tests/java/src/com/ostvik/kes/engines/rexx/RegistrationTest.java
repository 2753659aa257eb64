package com.ostvik.kes.engines.rexx;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

import org.junit.jupiter.api.Test;

/**
 * Registration is per thread in Regina, so every case here runs on a fresh
 * thread that has registered nothing yet.
 */
class RegistrationTest {
    private static <T> T onFreshThread(Callable<T> work) throws Exception {
        ExecutorService one = Executors.newSingleThreadExecutor();
        try {
            return one.submit(work).get();
        } finally {
            one.shutdown();
        }
    }

    private static final String REGISTERED =
        "r = ''; do i = 1 to words(arg(1)); r = r RxFuncQuery(word(arg(1), i)); end; return strip(r)";
    private static final String JAVA_SIDE = "KES KesInvokedBy KesVersion KesQueryAllFunctions KesQueryRegisteredFunctions";
    private static final String REXX_FIRST_ONLY = "KesLoadJava KesUnloadJava KesDropFuncs KesLoadFuncs";

    /** RxFuncQuery answers 0 for a registered name, 1 for an unknown one. */
    @Test
    void registersTheFiveJavaSideFunctionsAndNothingElse() throws Exception {
        assertEquals("1 1 1 1 1 | 1 | 0 0 0 0 0 | 1 1 1 1", onFreshThread(() -> {
            RexxAndJava bridge = new RexxAndJava(a -> "unused");
            String before = bridge.jniRexxStart(REGISTERED, new String[] {JAVA_SIDE});
            int answer = bridge.jniRegisterKES();
            String after = bridge.jniRexxStart(REGISTERED, new String[] {JAVA_SIDE});
            String others = bridge.jniRexxStart(REGISTERED, new String[] {REXX_FIRST_ONLY});
            return before + " | " + answer + " | " + after + " | " + others;
        }));
    }

    @Test
    void registeringTwiceAnswersOneAndKesStillWorks() throws Exception {
        assertEquals("1 1 1 reached 1 reached", onFreshThread(() -> {
            RexxAndJava bridge = new RexxAndJava(a -> "reached");
            int first = bridge.jniRegisterKES();
            int second = bridge.jniRegisterKES();
            int third = new RexxAndJava(a -> "other").jniRegisterKES();
            String r1 = bridge.jniRexxStart("return KES()", null);
            int fourth = bridge.jniRegisterKES();
            String r2 = bridge.jniRexxStart("return KES()", null);
            return first + " " + second + " " + third + " " + r1 + " " + fourth + " " + r2;
        }));
    }

    /**
     * A script registers the package itself (the Rexx-first way) inside a
     * Java-first run: the module Regina opens is the library this VM
     * loaded, so KES reaches this run's object; jniRegisterKES afterwards
     * still answers 1.
     */
    @Test
    void afterKesLoadFuncs() throws Exception {
        assertEquals("0 0 reached 1 1 | 1 reached", onFreshThread(() -> {
            RexxAndJava bridge = new RexxAndJava(a -> "reached");
            String loaded = bridge.jniRexxStart(
                "a = RxFuncAdd('KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'); b = KesLoadFuncs();"
                    + " return a b KES() KesInvokedBy()", null);
            int reg = bridge.jniRegisterKES();
            String after = bridge.jniRexxStart("return KesInvokedBy() KES()", null);
            return loaded + " " + reg + " | " + after;
        }));
    }

    @Test
    void terminationQueriesAnswerOne() {
        RexxAndJava bridge = new RexxAndJava(a -> "unused");
        assertEquals(1, bridge.jniRexxDidRexxTerminate());
        assertEquals(1, bridge.jniRexxWaitForTermination());
        bridge.jniRegisterKES();
        bridge.jniRexxStart("return 1", null);
        assertEquals(1, bridge.jniRexxDidRexxTerminate());
        assertEquals(1, bridge.jniRexxWaitForTermination());
    }

    /** The API registers for each thread itself: a brand-new thread can call KES at once. */
    @Test
    void apiOnAFreshThreadNeedsNoRegistration() throws Exception {
        Rexx rexx = Rexx.withHandler(a -> "hi " + a[0]);
        assertEquals("hi there 1", onFreshThread(() -> rexx.run("return KES('there') KesInvokedBy()")));
    }
}
