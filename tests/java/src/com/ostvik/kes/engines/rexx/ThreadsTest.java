package com.ostvik.kes.engines.rexx;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/** Runs on many Java threads at once: each KES must reach the object that started its own run. */
class ThreadsTest {
    private static final int THREADS = 8;
    private static final int RUNS = 1_000;

    /** Each handler knows its thread and counts its calls; a wrong target shows up as a foreign id. */
    static final class Own implements KesHandler {
        final int id;
        int calls;

        Own(int id) {
            this.id = id;
        }

        @Override
        public String handle(String[] args) {
            calls++;
            return id + ":" + args[0];
        }
    }

    private static List<String> onThreads(Callable<String> perThread) throws Exception {
        ExecutorService pool = Executors.newFixedThreadPool(THREADS);
        try {
            List<Future<String>> futures = new ArrayList<>();
            for (int t = 0; t < THREADS; t++) {
                futures.add(pool.submit(perThread));
            }
            List<String> results = new ArrayList<>();
            for (Future<String> f : futures) {
                results.add(f.get(120, TimeUnit.SECONDS));
            }
            return results;
        } finally {
            pool.shutdownNow();
        }
    }

    @Test
    @Timeout(150)
    void eightThreadsThousandRunsEachThroughTheApi() throws Exception {
        CyclicBarrier start = new CyclicBarrier(THREADS);
        int[] ids = {0};
        List<String> results = onThreads(() -> {
            int id;
            synchronized (ids) {
                id = ++ids[0];
            }
            Own own = new Own(id);
            Rexx rexx = Rexx.withHandler(own);
            start.await();
            for (int i = 0; i < RUNS; i++) {
                String expected = id + ":" + i + " " + id + ":again";
                String got = rexx.run("return KES(arg(1)) KES('again')", Integer.toString(i));
                if (!expected.equals(got)) {
                    return "thread " + id + " run " + i + ": " + got;
                }
            }
            return own.calls == 2 * RUNS ? "ok" : "thread " + id + " saw " + own.calls + " calls";
        });
        for (String r : results) {
            assertEquals("ok", r);
        }
    }

    /** The same, on raw native methods, each thread registering for itself. */
    @Test
    @Timeout(150)
    void eightThreadsThousandRunsEachOnRawNatives() throws Exception {
        CyclicBarrier start = new CyclicBarrier(THREADS);
        int[] ids = {0};
        List<String> results = onThreads(() -> {
            int id;
            synchronized (ids) {
                id = ++ids[0];
            }
            Own own = new Own(id);
            RexxAndJava bridge = new RexxAndJava(own);
            bridge.jniRegisterKES();
            start.await();
            for (int i = 0; i < RUNS; i++) {
                String got = bridge.jniRexxStart("return KES(arg(1))", new String[] {Integer.toString(i)});
                if (!(id + ":" + i).equals(got)) {
                    return "thread " + id + " run " + i + ": " + got;
                }
            }
            return own.calls == RUNS ? "ok" : "thread " + id + " saw " + own.calls + " calls";
        });
        for (String r : results) {
            assertEquals("ok", r);
        }
    }

    /** One Rexx shared by all threads: the handler sees each call on the thread whose run made it. */
    @Test
    @Timeout(150)
    void oneSharedRexxCallsBackOnTheCallingThread() throws Exception {
        Rexx shared = Rexx.withHandler(a -> Thread.currentThread().getName() + "/" + a[0]);
        CyclicBarrier start = new CyclicBarrier(THREADS);
        List<String> results = onThreads(() -> {
            String me = Thread.currentThread().getName();
            start.await();
            for (int i = 0; i < 200; i++) {
                String got = shared.run("do 3; nop; end; return KES(arg(1))", Integer.toString(i));
                if (!(me + "/" + i).equals(got)) {
                    return me + " run " + i + ": " + got;
                }
            }
            return "ok";
        });
        for (String r : results) {
            assertEquals("ok", r);
        }
    }
}
