package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/** Handles: issued, resolved, released, never reused, shared by threads, and no longer holding their objects. */
class HandlesTest {
    private final Kes kes = new Kes();

    @Test
    void releasedAndForgedHandlesAreRefusedAndNeverReachAnotherObject() throws Exception {
        String first = kes.call("new", "java.lang.StringBuilder", "first");
        kes.call("release", first);
        String second = kes.call("new", "java.lang.StringBuilder", "second");
        assertEquals("KES invoke: unknown or released handle '" + first + "'",
                kes.refusal("invoke", first, "toString"));
        assertEquals("KES release: unknown or released handle '" + first + "'", kes.refusal("release", first));
        assertEquals("second", kes.call("invoke", second, "toString"));

        String id = second.substring(0, second.lastIndexOf(':'));
        assertEquals("second", kes.call("invoke", id, "toString"), "the type part may be left off");
        String forged = id + ":java.lang.String";
        assertEquals("KES invoke: unknown or released handle '" + forged + "'",
                kes.refusal("invoke", forged, "toString"));

        Kes other = new Kes();
        assertTrue(other.refusal("invoke", second, "toString").contains("unknown or released handle"),
                "a handle of one command set means nothing to another");
    }

    @Test
    void aReleaseWithOneBadHandleReleasesNone() throws Exception {
        String a = kes.call("new", "java.lang.Object");
        String b = kes.call("new", "java.lang.Object");
        kes.refusal("release", a, "kes:0", b);
        assertEquals("2", kes.call("handles"));
        assertEquals("", kes.call("release", a, b));
        assertEquals("0", kes.call("handles"));
    }

    @Test
    void releaseAllForgetsEveryHandle() throws Exception {
        String list = kes.call("new", "java.util.ArrayList");
        kes.call("invoke", list, "iterator");
        kes.call("box", "int", "1");
        assertEquals("3", kes.call("handles"));
        assertEquals("3", kes.call("releaseAll"));
        assertEquals("0", kes.call("handles"));
        assertEquals("0", kes.call("releaseAll"));
        assertTrue(kes.refusal("invoke", list, "size").contains("unknown or released handle"));
    }

    @Test
    void anObjectHasOneHandleWhileItIsLiveAndOneReleaseEndsItForEveryHolder() throws Exception {
        String list = kes.call("new", "java.util.ArrayList");
        String again = kes.call("invoke", kes.call("static", "java.util.Collections", "singletonList", list), "get", "0");
        assertEquals(list, again);
        String equalButOther = kes.call("new", "java.util.ArrayList");
        assertEquals("1", kes.call("invoke", list, "equals", equalButOther));
        assertNotEquals(list, equalButOther, "objects are told apart by identity, not by equals");
        kes.call("release", again);
        assertTrue(kes.refusal("invoke", list, "size").contains("unknown or released handle"));
        String afterRelease = kes.call("invoke", kes.call("static", "java.util.Collections", "singletonList",
                equalButOther), "get", "0");
        assertEquals(equalButOther, afterRelease);
        Object original = kes.object(equalButOther);
        kes.call("release", equalButOther);
        String fresh = kes.toRexx(original);
        assertNotEquals(equalButOther, fresh, "a released handle is never answered again, even for its object");
        assertSame(original, kes.object(fresh));
    }

    @Test
    void aChainOfCallsAnsweringTheSameObjectAddsNoHandle() throws Exception {
        String sb = kes.call("new", "java.lang.StringBuilder");
        for (int i = 0; i < 100_000; i++) {
            if (!kes.call("invoke", sb, "append", "x").equals(sb)) {
                throw new AssertionError("append answered another handle at " + i);
            }
        }
        assertEquals("1", kes.call("handles"));
        assertEquals("100000", kes.call("invoke", sb, "length"));
    }

    @Test
    @Timeout(60)
    void aReleasedObjectCanBeCollected() throws Exception {
        String handle = kes.call("new", "java.lang.StringBuilder", "garbage");
        WeakReference<Object> ref = new WeakReference<>(kes.object(handle));
        System.gc();
        assertTrue(ref.get() != null, "the registry holds the object while the handle is live");
        kes.call("release", handle);
        for (int i = 0; i < 200 && ref.get() != null; i++) {
            System.gc();
            Thread.sleep(10);
        }
        assertNull(ref.get(), "the object outlived its handle");
    }

    @Test
    @Timeout(60)
    void releaseAllLetsEveryObjectBeCollected() throws Exception {
        List<WeakReference<Object>> refs = new ArrayList<>();
        for (int i = 0; i < 20; i++) {
            refs.add(new WeakReference<>(kes.object(kes.call("new", "java.util.ArrayList"))));
        }
        kes.call("releaseAll");
        for (int i = 0; i < 200 && refs.stream().anyMatch(r -> r.get() != null); i++) {
            System.gc();
            Thread.sleep(10);
        }
        assertTrue(refs.stream().allMatch(r -> r.get() == null));
    }

    @Test
    @Timeout(120)
    void manyThreadsShareOneCommandSet() throws Exception {
        int threads = 8;
        int rounds = 2000;
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        try {
            String shared = kes.call("new", "java.util.concurrent.ConcurrentHashMap");
            List<Future<List<String>>> results = new ArrayList<>();
            for (int t = 0; t < threads; t++) {
                String name = "t" + t;
                Callable<List<String>> work = () -> {
                    List<String> kept = new ArrayList<>();
                    for (int i = 0; i < rounds; i++) {
                        String sb = kes.call("new", "java.lang.StringBuilder", name);
                        // append answers its StringBuilder again, and so the handle it has.
                        if (!kes.call("invoke", sb, "append", Integer.toString(i)).equals(sb)) {
                            throw new AssertionError("one object, two handles");
                        }
                        if (!kes.call("invoke", sb, "toString").equals(name + i)) {
                            throw new AssertionError("a handle reached another thread's object");
                        }
                        kes.call("setItem", shared, name, sb);
                        if (i % 2 == 0) {
                            kes.call("release", sb);
                        } else {
                            kept.add(sb);
                        }
                        try {
                            kes.call("static", "Integer", "parseInt", name);
                        } catch (NumberFormatException expected) {
                            if (!kes.call("exception", "message").equals("For input string: \"" + name + "\"")) {
                                throw new AssertionError("saw another thread's exception");
                            }
                        }
                    }
                    return kept;
                };
                results.add(pool.submit(work));
            }
            Set<String> all = new HashSet<>();
            for (Future<List<String>> f : results) {
                all.addAll(f.get());
            }
            assertEquals(threads * rounds / 2, all.size(), "every kept handle is distinct");
            assertEquals(Integer.toString(all.size() + 1), kes.call("handles"));
            assertEquals(Integer.toString(threads), kes.call("length", shared));
        } finally {
            pool.shutdown();
            pool.awaitTermination(10, TimeUnit.SECONDS);
        }
    }
}
