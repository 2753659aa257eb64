package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;

/** A repeated call reuses the class's member table instead of searching again. */
class CacheTest {
    @Test
    void repeatedCallsBuildNoNewMemberTables() throws Exception {
        Kes kes = new Kes();
        String list = kes.call("new", "java.util.LinkedList");
        kes.call("invoke", list, "add", "x");
        kes.call("static", "java.lang.StrictMath", "max", "1", "2");
        kes.call("get", "java.lang.Short", "MAX_VALUE");
        int built = Members.BUILT.get();
        for (int i = 0; i < 100; i++) {
            kes.call("invoke", list, "add", Integer.toString(i));
            kes.call("static", "java.lang.StrictMath", "max", "1", Integer.toString(i));
            kes.call("get", "java.lang.Short", "MAX_VALUE");
            new Kes().call("new", "java.util.LinkedList");
        }
        assertEquals(built, Members.BUILT.get());
        assertEquals("101", kes.call("length", list));
    }
}
