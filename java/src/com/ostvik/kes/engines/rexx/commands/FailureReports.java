package com.ostvik.kes.engines.rexx.commands;

/**
 * Whether the gateway prints the Java exception of a failed {@code KES}:
 * yes by default, as it always did; not for the whole process when the
 * environment variable {@code KESTRANE_DESCRIBE} is {@code 0}; and what the
 * {@code describe} command set last, for the thread that set it. The
 * failure itself is the same either way, and {@code exception} reads it.
 */
final class FailureReports {
    private static final boolean PROCESS_DEFAULT = !"0".equals(System.getenv("KESTRANE_DESCRIBE"));
    private static final ThreadLocal<Boolean> THREAD = new ThreadLocal<>();

    private FailureReports() {
    }

    /** Read by the gateway (through JNI) after a failed call on this thread. */
    static boolean printed() {
        Boolean mine = THREAD.get();
        return mine == null ? PROCESS_DEFAULT : mine;
    }

    static void print(boolean on) {
        THREAD.set(on);
    }
}
