package com.ostvik.kes.engines.rexx;

import java.io.IOException;
import java.nio.channels.AsynchronousCloseException;
import java.nio.channels.spi.AbstractInterruptibleChannel;

/**
 * Turns {@code Thread.interrupt()} of the thread running a run into a halt
 * of that run, at the moment of the interrupt. Java offers one public hook
 * for it: an interruptible channel that the thread is "blocked on" is
 * closed by the interrupting thread, synchronously. This channel is never
 * read or written; it exists for the time of one run, and an interrupt
 * that came before the run halts it as it starts.
 */
final class HaltOnInterrupt extends AbstractInterruptibleChannel {
    private final RunControl control;
    private final RexxAndJava bridge;

    HaltOnInterrupt(RunControl control, RexxAndJava bridge) {
        this.control = control;
        this.bridge = bridge;
    }

    void enter() {
        begin();
    }

    /** The thread's interrupt status stays as the interrupt left it. */
    void leave() {
        try {
            end(true);
        } catch (AsynchronousCloseException interrupted) {
            // the run's own return code tells how it ended
        }
    }

    @Override
    protected void implCloseChannel() throws IOException {
        control.halt(RunControl.Halt.INTERRUPT, bridge);
    }
}
