package com.ostvik.kes.engines.rexx;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.Pipe;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Collectors;

/**
 * A JVM that has run Rexx, for {@link SignalsTest} to signal from outside.
 * Prints "ready" when it should be signalled and "hook ran" from its
 * shutdown hook; "run ended" means a Rexx run stopped that should not have.
 */
public final class SignalChild {
    private static final String LOOP = "call KES 'started'; do forever; nop; end";

    private SignalChild() {
    }

    public static void main(String[] args) throws Exception {
        Runtime.getRuntime().addShutdownHook(new Thread(() -> say("hook ran")));
        Rexx rexx = Rexx.withHandler(a -> {
            if (a.length > 0 && "started".equals(a[0])) {
                say("ready");
            }
            return "ok";
        });
        switch (args[0]) {
            case "after":
                expect("ok 1", rexx.run("return KES('x') 1"));
                say("ready");
                Thread.sleep(60_000);
                break;
            case "after-threads":
                runOnThreads(4, () -> {
                    for (int i = 0; i < 50; i++) {
                        expect("ok " + i, rexx.run("return KES('x') arg(1)", Integer.toString(i)));
                    }
                });
                say("ready");
                Thread.sleep(60_000);
                break;
            case "during":
                rexx.run(LOOP);
                say("run ended");
                break;
            case "during-other-thread":
                runOnThreads(1, () -> rexx.run(LOOP));
                say("run ended");
                break;
            case "during-threads":
                expect("ok", rexx.run("return KES('x')"));
                runOnThreads(4, () -> rexx.run(LOOP));
                say("run ended");
                break;
            case "sigpipe":
                sigpipe(rexx);
                break;
            default:
                throw new IllegalArgumentException(args[0]);
        }
    }

    /**
     * After a run whose ADDRESS SYSTEM made Regina change SIGPIPE, the
     * process must handle it as the JVM set it up: a write to a pipe with
     * no reader is an IOException, not death by signal.
     */
    private static void sigpipe(Rexx rexx) throws Exception {
        String before = signalMasks();
        expect("0", rexx.run("address system 'true'; return rc"));
        say("run ended");
        Thread.sleep(400);  // the VM's own periodic handler check runs meanwhile
        String after = signalMasks();
        if (!before.equals(after)) {
            say("masks changed: before " + before + ", after " + after);
        }
        Pipe pipe = Pipe.open();
        pipe.source().close();
        try {
            pipe.sink().write(ByteBuffer.allocate(4096));
            say("write succeeded");
        } catch (IOException e) {
            say("IOException: " + e.getMessage());
        }
        say("alive");
    }

    /** The process's ignored and caught signal masks, as the kernel sees them. */
    private static String signalMasks() throws IOException {
        return Files.readAllLines(Paths.get("/proc/self/status")).stream()
            .filter(l -> l.startsWith("SigIgn:") || l.startsWith("SigCgt:"))
            .collect(Collectors.joining(" "));
    }

    private static void runOnThreads(int n, Runnable work) throws InterruptedException {
        List<Thread> threads = new ArrayList<>();
        for (int i = 0; i < n; i++) {
            Thread t = new Thread(work, "rexx-" + i);
            t.start();
            threads.add(t);
        }
        for (Thread t : threads) {
            t.join();
        }
    }

    private static void expect(String expected, String actual) {
        if (!expected.equals(actual)) {
            say("unexpected result: " + actual + ", expected " + expected);
            System.exit(3);
        }
    }

    private static synchronized void say(String line) {
        System.out.println(line);
        System.out.flush();
    }
}
