package com.ostvik.kes.engines.rexx.commands;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.Predicate;

/**
 * The objects that Rexx holds by handle. A handle reads
 * {@code kes:<id>:<type name>}; Rexx treats it as opaque text.
 *
 * <p>Ids come from one process-wide counter and are never issued twice, so a
 * released handle, or one issued by another registry, can never resolve to
 * some other object later.
 */
public final class Handles {
    static final String PREFIX = "kes:";
    private static final AtomicLong NEXT_ID = new AtomicLong();

    private final ConcurrentHashMap<Long, Object> objects = new ConcurrentHashMap<>();

    /**
     * The handles this registry issued on one thread during one run, so
     * that the run's end can release them: a long-lived server running
     * many scripts must not keep every object they ever touched.
     */
    public static final class RunScope {
        private final Handles owner;
        private final RunScope outer;
        private final List<String> issued = new ArrayList<>();

        private RunScope(Handles owner, RunScope outer) {
            this.owner = owner;
            this.outer = outer;
        }

        /**
         * Ends the scope: every handle issued in it is released, unless
         * {@code keep} holds for its text; those kept belong to the outer
         * run's scope now, if there is one.
         */
        public void close(Predicate<String> keep) {
            owner.scope.set(outer);
            for (String handle : issued) {
                if (keep.test(handle)) {
                    if (outer != null) {
                        outer.issued.add(handle);
                    }
                } else {
                    owner.release(handle);
                }
            }
        }
    }

    private final ThreadLocal<RunScope> scope = new ThreadLocal<>();

    /** Opens a run's scope on the calling thread; runs nest. */
    public RunScope openRunScope() {
        RunScope opened = new RunScope(this, scope.get());
        scope.set(opened);
        return opened;
    }

    /** A new handle for {@code object}; the same object registered twice gets two handles. */
    public String register(Object object) {
        if (object == null) {
            throw new NullPointerException("object");
        }
        long id = NEXT_ID.incrementAndGet();
        objects.put(id, object);
        String handle = PREFIX + id + ':' + object.getClass().getTypeName();
        RunScope open = scope.get();
        if (open != null) {
            open.issued.add(handle);
        }
        return handle;
    }

    /** Whether {@code text} has the form of a handle, issued or not. */
    public static boolean isHandle(String text) {
        return id(text) >= 0;
    }

    /** The object behind a handle, or null when it was never issued here or is released. */
    public Object lookup(String handle) {
        long id = id(handle);
        if (id <= 0) {
            return null;
        }
        Object object = objects.get(id);
        if (object == null || !typeMatches(handle, object)) {
            return null;
        }
        return object;
    }

    /** Forgets one handle; answers whether it was live. */
    public boolean release(String handle) {
        long id = id(handle);
        if (id <= 0) {
            return false;
        }
        Object object = objects.get(id);
        return object != null && typeMatches(handle, object) && objects.remove(id, object);
    }

    /** Forgets every handle; answers how many were live. */
    public int releaseAll() {
        int count = 0;
        for (Long id : objects.keySet()) {
            if (objects.remove(id) != null) {
                count++;
            }
        }
        return count;
    }

    /** How many handles are live. */
    public int size() {
        return objects.size();
    }

    /**
     * The id of a handle-shaped text, else -1. The type suffix is optional.
     * Id 0 has the shape but is never issued, so it is refused rather than
     * read as plain text.
     */
    private static long id(String text) {
        if (text == null || !text.startsWith(PREFIX)) {
            return -1;
        }
        int end = text.indexOf(':', PREFIX.length());
        if (end < 0) {
            end = text.length();
        }
        if (end == PREFIX.length() || end - PREFIX.length() > 18) {
            return -1;
        }
        long id = 0;
        for (int i = PREFIX.length(); i < end; i++) {
            char c = text.charAt(i);
            if (c < '0' || c > '9') {
                return -1;
            }
            id = id * 10 + (c - '0');
        }
        return id;
    }

    /** A handle whose type part was altered is not the handle that was issued. */
    private static boolean typeMatches(String handle, Object object) {
        int colon = handle.indexOf(':', PREFIX.length());
        return colon < 0 || handle.substring(colon + 1).equals(object.getClass().getTypeName());
    }
}
