package com.ostvik.kes.engines.rexx;

import java.io.IOException;
import java.nio.channels.AsynchronousCloseException;
import java.nio.channels.spi.AbstractInterruptibleChannel;

/**
 * Turns {@code Thread.interrupt()} of the thread running a run into a halt
 * of that run, at the moment of the interrupt. Java offers one public hook
 * for it: an interruptible channel that the thread is "blocked on" is
 * closed by the interrupting thread, synchronously. This channel is never
 * read or written. Each thread keeps one until an interrupt closes it; an
 * interrupt that came before a run halts it as it starts.
 *
 * <p>Java allows one such channel per thread at a time, and every
 * interruptible channel a KES handler uses takes the place while it runs:
 * so the run's channel takes it back after each KES call, and an outer run
 * after the inner one on the same thread ended. An interrupt halts every
 * run under way on the thread.
 */
final class HaltOnInterrupt extends AbstractInterruptibleChannel {
    private static final ThreadLocal<HaltOnInterrupt> OF_THREAD = new ThreadLocal<>();

    /** The run an outer run's watch belonged to, while an inner run on the thread is watched. */
    record Outer(RunControl control, RexxAndJava bridge) {}

    // Read by the interrupting thread.
    private volatile RunControl control;
    private volatile RexxAndJava bridge;

    private HaltOnInterrupt() {
    }

    private static HaltOnInterrupt ofThread() {
        HaltOnInterrupt watch = OF_THREAD.get();
        if (watch == null || !watch.isOpen()) {
            watch = new HaltOnInterrupt();
            OF_THREAD.set(watch);
        }
        return watch;
    }

    /** Watches the calling thread for the run of {@code control}; leave with what this answers. */
    static Outer enter(RunControl control, RexxAndJava bridge) {
        HaltOnInterrupt watch = ofThread();
        Outer outer = watch.control == null ? null : new Outer(watch.control, watch.bridge);
        watch.watch(control, bridge);
        return outer;
    }

    /** The run ended; an outer run is watched again. The thread's interrupt status stays as it was. */
    static void leave(Outer outer) {
        HaltOnInterrupt watch = OF_THREAD.get();
        try {
            watch.end(true);
        } catch (AsynchronousCloseException interrupted) {
            // the run's own return code tells how it ended
        }
        watch.control = null;
        watch.bridge = null;
        if (outer != null) {
            ofThread().watch(outer.control(), outer.bridge());
        }
    }

    /** After a KES call, whose Java code may have used a channel of its own. */
    static void rewatch() {
        HaltOnInterrupt watch = OF_THREAD.get();
        if (watch != null && watch.control != null) {
            if (watch.isOpen()) {
                watch.begin();
            } else {
                ofThread().watch(watch.control, watch.bridge);
            }
        }
    }

    private void watch(RunControl control, RexxAndJava bridge) {
        this.control = control;
        this.bridge = bridge;
        begin();
    }

    @Override
    protected void implCloseChannel() throws IOException {
        RunControl c = control;
        RexxAndJava b = bridge;
        if (c != null) {
            c.halt(RunControl.Halt.INTERRUPT, b);
        }
    }
}
