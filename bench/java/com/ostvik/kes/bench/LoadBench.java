package com.ostvik.kes.bench;

import com.ostvik.kes.engines.rexx.Rexx;

/**
 * One VM's first use of the bridge, for bench/load.sh: the time of the first
 * {@code Rexx.create()}, which finds and loads the native library, and of its
 * first run. Prints "RESULT first-create NS" and "RESULT first-run NS".
 */
public final class LoadBench {
    private LoadBench() {}

    public static void main(String[] args) {
        long t0 = System.nanoTime();
        Rexx rexx = Rexx.create();
        long t1 = System.nanoTime();
        String result = rexx.run("return 1 + 1");
        long t2 = System.nanoTime();
        if (!"2".equals(result)) {
            throw new IllegalStateException("the run answered " + result);
        }
        System.out.println("RESULT first-create " + (t1 - t0));
        System.out.println("RESULT first-run " + (t2 - t1));
    }
}
