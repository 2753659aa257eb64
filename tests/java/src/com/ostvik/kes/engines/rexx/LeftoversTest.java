package com.ostvik.kes.engines.rexx;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.ostvik.kes.engines.rexx.commands.CommandSet;

import org.junit.jupiter.api.Test;

/** A run of the Java API leaves nothing behind: not its queue, not its handles. */
class LeftoversTest {
    @Test
    void eachRunStartsWithAnEmptyQueue() {
        Rexx rexx = Rexx.withHandler(a -> "");
        assertEquals("0", rexx.run("queue 'left'; push 'over'; return queued() - 2"));
        assertEquals("0", rexx.run("return queued()"));
        // The raw road keeps Regina's own behaviour, and the next API run still starts empty.
        RexxAndJava bridge = new RexxAndJava(a -> "");
        bridge.jniRegisterKES();
        assertEquals("1", bridge.jniRexxStart("queue 'raw'; return queued()", null));
        assertEquals("0", rexx.run("return queued()"));
    }

    /** A run nested in a running program shares that program's queue, and must leave it alone. */
    @Test
    void aNestedRunLeavesTheOuterQueue() {
        Rexx inner = Rexx.withHandler(a -> "");
        Rexx outer = Rexx.withHandler(a -> inner.run("return queued()"));
        assertEquals("2 2", outer.run("queue 'a'; queue 'b'; n = KES(); return n queued()"));
    }

    @Test
    void handlesMadeDuringARunAreReleasedAtItsEnd() {
        Rexx rexx = Rexx.create();
        CommandSet commands = (CommandSet) rexx.handler();
        for (int i = 0; i < 4; i++) {
            rexx.run("s = KES('new', 'java.lang.StringBuilder', 'x'); call KES 'invoke', s, 'append', 'y'");
        }
        assertEquals(0, commands.handles().size());
        // A handle in the result is the caller's, and stays usable.
        String kept = rexx.run("return KES('new', 'java.lang.StringBuilder', 'kept')");
        assertTrue(kept.startsWith("kes:"), kept);
        assertEquals(1, commands.handles().size());
        assertEquals("kept!", rexx.run("call KES 'invoke', arg(1), 'append', '!'; return KES('invoke', arg(1), 'toString')",
            kept));
        assertEquals(1, commands.handles().size());
        // A failed run keeps nothing either.
        assertThrows(rexx, "s = KES('new', 'java.lang.StringBuilder'); return 1 + 'a'");
        assertEquals(1, commands.handles().size());
    }

    private static final Rexx SHARED = Rexx.create();

    /** Called by the outer script through the command set: an inner run on the same thread. */
    public static String innerRun() {
        return SHARED.run("return KES('new', 'java.lang.StringBuilder', 'in')");
    }

    /** An inner run's result handed to the outer run stays until the outer run ends. */
    @Test
    void nestedRunsHandTheirHandlesOutwards() {
        CommandSet commands = (CommandSet) SHARED.handler();
        assertEquals("in 1", SHARED.run("h = KES('static', '" + LeftoversTest.class.getName() + "', 'innerRun');"
            + " return KES('invoke', h, 'toString') KES('handles')"));
        assertEquals(0, commands.handles().size());
    }

    private static void assertThrows(Rexx rexx, String source) {
        org.junit.jupiter.api.Assertions.assertThrows(RexxException.class, () -> rexx.run(source));
    }
}
