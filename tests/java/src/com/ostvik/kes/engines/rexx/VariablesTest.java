package com.ostvik.kes.engines.rexx;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Optional;

import com.ostvik.kes.engines.rexx.commands.CommandSet;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** Variables set before the first clause and read after the last one. */
class VariablesTest {
    private static final Rexx REXX = Rexx.withHandler(a -> "unused");

    @Test
    void inAndOut() {
        RexxOptions options = new RexxOptions()
            .variable("greeting", "grüße ☃")
            .variable("list.0", "2").variable("list.1", "one").variable("list.2", "two")
            .variable("nul", "a\0b")
            .fetch("total", "list.3", "never", "greeting", "out.Mixed");
        RexxResult r = REXX.with(options).execute(
            "total = 0; do i = 1 to list.0; total = total + length(list.i); end;"
                + " list.3 = list.1 || list.2; out.Mixed = 'no'; k = 'Mixed'; out.k = c2x(nul); return greeting");
        assertEquals(Optional.of("grüße ☃"), r.result());
        assertEquals("6", r.variable("total"));
        assertEquals("onetwo", r.variable("LIST.3"));
        assertEquals("610062", r.variable("out.Mixed"));
        assertNull(r.variable("never"));
        assertEquals(List.of("TOTAL", "LIST.3", "NEVER", "GREETING", "OUT.Mixed"), new ArrayList<>(r.variables().keySet()));
        // A plain run ignores what it was not asked for; the options serve again.
        assertEquals("grüße ☃", REXX.with(options).run("return greeting"));
    }

    /** Variables come back after the last clause wherever the program ended; a failed run has none to give. */
    @Test
    void outputsAfterExitAndOnFailure() {
        Rexx rexx = REXX.with(new RexxOptions().fetch("x"));
        assertEquals("2", rexx.execute("x = 1; call sub; return; sub: x = 2; exit").variable("x"));
        assertEquals(Map.of(), REXX.execute("return 1").variables());
        assertThrows(RexxException.class, () -> rexx.execute("x = 3; return 1 + 'a'"));
    }

    /** A Java object handed in is a handle of the command set, released when the run ends. */
    @Test
    void objectsInAsHandles() {
        Rexx rexx = Rexx.create();
        CommandSet commands = (CommandSet) rexx.handler();
        StringBuilder sb = new StringBuilder("java");
        assertEquals("java side", rexx.with(new RexxOptions().variable("sb", sb))
            .run("call KES 'invoke', sb, 'append', ' side'; return KES('invoke', sb, 'toString')"));
        assertEquals("java side", sb.toString());
        assertEquals(0, commands.handles().size());
        // A handle fetched out is the caller's, as one in the result is.
        RexxResult r = rexx.with(new RexxOptions().variable("sb", sb).fetch("sb")).execute("nop");
        assertEquals(1, commands.handles().size());
        assertEquals(sb, commands.handles().lookup(r.variable("sb")));
        // An object needs the command set to become a handle.
        assertThrows(IllegalStateException.class, () -> REXX.with(new RexxOptions().variable("o", new Object())).run("nop"));
    }

    @ParameterizedTest
    @ValueSource(strings = {"", "1x", ".x", "a b", "x-y", "é"})
    void namesThatAreNotSymbolsAreRefused(String name) {
        RexxOptions options = new RexxOptions();
        assertThrows(IllegalArgumentException.class, () -> options.variable(name, "v"));
        assertThrows(IllegalArgumentException.class, () -> options.fetch(name));
        assertEquals(Map.of(), REXX.with(options).execute("return 1").variables());
    }
}
