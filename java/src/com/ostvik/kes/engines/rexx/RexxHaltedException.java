package com.ostvik.kes.engines.rexx;

/**
 * A run that was halted (by {@code Thread.interrupt()} of its thread, by
 * {@code Future.cancel(true)} of its task, or by its time limit) and did
 * not trap the HALT condition. After an interrupt the thread's interrupt
 * status is still set.
 */
public class RexxHaltedException extends RexxException {
    private static final long serialVersionUID = 1L;

    private final boolean timedOut;

    RexxHaltedException(String message, Details details, boolean timedOut) {
        super(message, details);
        this.timedOut = timedOut;
    }

    /** Whether the run's time limit halted it, rather than an interrupt. */
    public boolean timedOut() {
        return timedOut;
    }
}
