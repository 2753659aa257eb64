package com.ostvik.kes.engines.rexx;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;

/** Bad input from Java ends in a Java exception with a clear message, and the VM goes on. */
class BadInputTest {
    @Test
    void nullSourceOnTheRawMethod() {
        RexxAndJava bridge = new RexxAndJava(a -> "ok");
        bridge.jniRegisterKES();
        NullPointerException e = assertThrows(NullPointerException.class, () -> bridge.jniRexxStart(null, null));
        assertTrue(e.getMessage().contains("source"), e.getMessage());
        NullPointerException e2 =
            assertThrows(NullPointerException.class, () -> bridge.jniRexxStart(null, new String[] {"a", null}));
        assertTrue(e2.getMessage().contains("source"), e2.getMessage());
        assertEquals("ok", bridge.jniRexxStart("return KES()", null));
    }

    @Test
    void nullSourceThroughTheApi() {
        Rexx rexx = Rexx.withHandler(a -> "ok");
        assertThrows(NullPointerException.class, () -> rexx.run(null));
        assertThrows(NullPointerException.class, () -> rexx.call(null, "a"));
        assertThrows(NullPointerException.class, () -> Rexx.withHandler(null));
        assertThrows(NullPointerException.class, () -> new RexxAndJava(null));
        assertEquals("ok", rexx.run("return KES()"));
    }

    /** A handler that throws fails only its own KES call; SIGNAL ON SYNTAX can catch it. */
    @Test
    void throwingHandlerIsARexxErrorTheScriptCanTrap() {
        Rexx rexx = Rexx.withHandler(a -> {
            throw new UnsupportedOperationException("no " + a[0]);
        });
        assertEquals("trapped 40",
            rexx.run("signal on syntax; x = KES('way'); return 'not trapped'; syntax: return 'trapped' rc"));
    }
}
