package com.ostvik.kes.engines.rexx.commands;

import java.util.concurrent.Callable;
import java.util.concurrent.locks.LockSupport;

/**
 * A thread that runs, one at a time, what one other thread (its owner)
 * hands it, while the owner waits. A Rexx callback made while the owner is
 * running a Rexx program runs here instead (see {@link Routines}).
 *
 * <p>A comparator is called again and again in quick succession, and each
 * call runs a few microseconds of Rexx; a hand-over through an executor's
 * queue, parking both threads each time, costs more than the call itself.
 * So both sides wait spinning for a short while first, and park only when
 * nothing comes: during a sort they never park, and an idle stand costs
 * nothing. It ends when its owner has.
 *
 * <p>Regina keeps some memory of every run in the running thread's pools
 * (about 150 bytes for a comparator's run) and gives it back only when the
 * thread ends, so a stand retires after a number of runs and the next call
 * starts a fresh one: a few hundred microseconds now and then, instead of
 * memory that grows for as long as the program sorts.
 */
final class Stand {
    /** How long either side spins before parking. */
    private static final long SPIN_NANOS = 50_000;
    private static final long IDLE_CHECK_NANOS = 1_000_000_000L;
    private static final int RUNS_PER_THREAD = 10_000;

    private static final ThreadLocal<Stand> MINE = new ThreadLocal<>();

    private final Thread owner;
    private final Thread thread;
    private volatile Callable<String> task;
    private volatile boolean done;
    /** Set before the last run's done: the owner then makes a new stand. */
    private volatile boolean retired;
    private String result;
    private Throwable failure;

    private Stand(Thread owner) {
        this.owner = owner;
        this.thread = new Thread(this::serve, "kes-callback-" + owner.getName());
        thread.setDaemon(true);
        thread.start();
    }

    /** Runs {@code work} on the calling thread's stand and answers its result, or throws what it threw. */
    static String run(Callable<String> work) throws Throwable {
        Stand stand = MINE.get();
        if (stand == null || stand.retired || !stand.thread.isAlive()) {
            stand = new Stand(Thread.currentThread());
            MINE.set(stand);
        }
        return stand.hand(work);
    }

    private String hand(Callable<String> work) throws Throwable {
        done = false;
        task = work;
        LockSupport.unpark(thread);
        long start = System.nanoTime();
        while (!done) {
            if (System.nanoTime() - start < SPIN_NANOS) {
                Thread.onSpinWait();
            } else {
                LockSupport.park(this);
            }
        }
        Throwable thrown = failure;
        String answer = result;
        failure = null;
        result = null;
        if (thrown != null) {
            throw thrown;
        }
        return answer;
    }

    private void serve() {
        long idleSince = System.nanoTime();
        for (int served = 0; served < RUNS_PER_THREAD; ) {
            Callable<String> work = task;
            if (work == null) {
                long idle = System.nanoTime() - idleSince;
                if (idle < SPIN_NANOS) {
                    Thread.onSpinWait();
                } else if (!owner.isAlive()) {
                    return;
                } else {
                    LockSupport.parkNanos(this, IDLE_CHECK_NANOS);
                }
                continue;
            }
            task = null;
            try {
                result = work.call();
            } catch (Throwable t) {
                failure = t;
            }
            if (++served == RUNS_PER_THREAD) {
                retired = true;
            }
            // The volatile write publishes result and failure to the owner.
            done = true;
            LockSupport.unpark(owner);
            idleSince = System.nanoTime();
        }
    }
}
