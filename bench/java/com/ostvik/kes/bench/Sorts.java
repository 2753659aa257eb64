package com.ostvik.kes.bench;

import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;

/** Sorting for the comparator figures: counted, and on a thread that runs no Rexx. */
public final class Sorts {
    private Sorts() {
    }

    /** How many comparisons sorting a copy of {@code list} with {@code order} makes. */
    public static long comparisons(List<String> list, Comparator<String> order) {
        AtomicLong n = new AtomicLong();
        new ArrayList<>(list).sort((a, b) -> {
            n.incrementAndGet();
            return order.compare(a, b);
        });
        return n.get();
    }

    /** Seconds to sort a copy of {@code list} with {@code order} on a new thread. */
    public static double sortOnOwnThread(List<String> list, Comparator<String> order) throws InterruptedException {
        List<String> copy = new ArrayList<>(list);
        long[] took = new long[1];
        Thread t = new Thread(() -> {
            long t0 = System.nanoTime();
            copy.sort(order);
            took[0] = System.nanoTime() - t0;
        });
        t.start();
        t.join();
        return took[0] / 1e9;
    }
}
