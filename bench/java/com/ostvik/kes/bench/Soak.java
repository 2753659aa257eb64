package com.ostvik.kes.bench;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicLong;

import com.ostvik.kes.engines.rexx.Rexx;
import com.ostvik.kes.engines.rexx.RexxAndJava;
import com.ostvik.kes.engines.rexx.RexxException;

/**
 * Many threads running a mix of Rexx for minutes, printing the process's
 * resident set, its thread count and the failures as it goes. A failure the
 * mix expects (a syntax error, a refused KES call) is counted apart from
 * one it does not; any of those ends the soak with exit status 1.
 *
 * <pre>
 *   Soak THREADS SECONDS [REPORT_EVERY_SECONDS]
 * </pre>
 */
public final class Soak {
    private static final AtomicLong RUNS = new AtomicLong();
    private static final AtomicLong EXPECTED_FAILURES = new AtomicLong();
    private static final AtomicLong UNEXPECTED = new AtomicLong();
    private static final AtomicBoolean STOP = new AtomicBoolean();

    private Soak() {
    }

    public static void main(String[] argv) throws Exception {
        int threads = Integer.parseInt(argv[0]);
        long seconds = Long.parseLong(argv[1]);
        long every = argv.length > 2 ? Long.parseLong(argv[2]) : 10;
        Rexx commands = Rexx.create();
        List<Thread> workers = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            int id = t;
            Thread worker = new Thread(() -> work(commands, id), "soak-" + t);
            worker.start();
            workers.add(worker);
        }
        long start = System.nanoTime();
        long startRss = -1;
        System.out.printf("%8s %10s %12s %9s %9s %10s %11s%n", "seconds", "rss KiB", "growth KiB", "threads", "runs",
                "expected", "unexpected");
        for (long next = every; ; next += every) {
            long wait = start + next * 1_000_000_000L - System.nanoTime();
            if (wait > 0) {
                Thread.sleep(wait / 1_000_000, (int) (wait % 1_000_000));
            }
            long rss = status("VmRSS:");
            if (startRss < 0) {
                startRss = rss;  // after the first interval: the VM and Regina warmed up
            }
            System.out.printf("%8d %10d %12d %9d %9d %10d %11d%n", next, rss, rss - startRss, status("Threads:"),
                    RUNS.get(), EXPECTED_FAILURES.get(), UNEXPECTED.get());
            if (next >= seconds) {
                break;
            }
        }
        STOP.set(true);
        for (Thread worker : workers) {
            worker.join();
        }
        System.out.println(UNEXPECTED.get() == 0 ? "no unexpected failure" : UNEXPECTED.get() + " unexpected failures");
        System.exit(UNEXPECTED.get() == 0 ? 0 : 1);
    }

    /** One thread's mix; each step checks its own answer. */
    private static void work(Rexx commands, int id) {
        Rexx echo = Rexx.withHandler(a -> a.length == 0 ? "none" : a[0]);
        RexxAndJava raw = new RexxAndJava(a -> "raw");
        raw.jniRegisterKES();
        long n = 0;
        while (!STOP.get()) {
            n++;
            try {
                switch ((int) (n % 8)) {
                    case 0 -> expect("1", echo.run("return 1"));
                    case 1 -> expect("7", commands.run("return KES('static', 'java.lang.Math', 'max', 3, arg(1))", "7"));
                    case 2 -> expect("abc", echo.run("s = ''; do i = 1 to 3; s = s || KES(arg(i)); end; return s",
                            "a", "b", "c"));
                    // A source never seen before: parsed, not taken from an image.
                    case 3 -> expect("raw " + n, raw.jniRexxStart("return KES() " + n, null));
                    case 4 -> failsWith(-36, () -> echo.run("say ("));
                    case 5 -> failsWith(-40, () -> commands.run("return KES('no such command')"));
                    case 6 -> expect(null, echo.run(n % 16 == 6 ? "" : "/* nothing */"));
                    default -> expect("nested -36", Rexx.withHandler(a -> {
                        try {
                            echo.run("x = (");
                            return "ran";
                        } catch (RexxException e) {
                            return Integer.toString(e.returnCode());
                        }
                    }).run("return 'nested' KES()"));
                }
                RUNS.incrementAndGet();
            } catch (RuntimeException | Error e) {
                if (UNEXPECTED.incrementAndGet() <= 5) {
                    System.err.println("thread " + id + ", step " + n + ": " + e);
                }
            }
        }
    }

    private static void expect(String wanted, String got) {
        if (wanted == null ? got != null : !wanted.equals(got)) {
            throw new IllegalStateException("expected " + wanted + ", got " + got);
        }
    }

    private static void failsWith(int returnCode, Runnable run) {
        try {
            run.run();
        } catch (RexxException e) {
            if (e.returnCode() != returnCode) {
                throw new IllegalStateException("expected return code " + returnCode + ", got " + e.returnCode(), e);
            }
            EXPECTED_FAILURES.incrementAndGet();
            return;
        }
        throw new IllegalStateException("expected return code " + returnCode + ", the run succeeded");
    }

    private static long status(String field) throws IOException {
        for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
            if (line.startsWith(field)) {
                return Long.parseLong(line.substring(field.length()).trim().split("\\s+")[0]);
            }
        }
        return -1;
    }
}
