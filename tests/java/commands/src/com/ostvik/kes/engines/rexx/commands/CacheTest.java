package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertSame;

import java.util.LinkedList;

import org.junit.jupiter.api.Test;

/**
 * A class's member table is built once, for every command set, and repeated
 * calls find the call sites remembered in it instead of searching again.
 */
class CacheTest {
    @Test
    void repeatedCallsReuseTheMemberTablesAndTheirCallSites() throws Exception {
        Kes kes = new Kes();
        String list = kes.call("new", "java.util.LinkedList");
        kes.call("invoke", list, "add", "x");
        kes.call("static", "java.lang.StrictMath", "max", "1", "2");
        kes.call("get", "java.lang.Short", "MAX_VALUE");
        Members lists = Members.of(LinkedList.class);
        Members maths = Members.of(StrictMath.class);
        Members shorts = Members.of(Short.class);
        // The calls went through the shared tables: each left its call site there.
        Overloads.Site constructor = lists.site(Members.Use.NEW, "java.util.LinkedList", 0);
        Overloads.Site add = lists.site(Members.Use.INVOKE, "add", 1);
        Overloads.Site max = maths.site(Members.Use.STATIC, "max", 2);
        assertNotNull(constructor, "new LinkedList left no site in the shared table");
        assertNotNull(add, "LinkedList.add left no site in the shared table");
        assertNotNull(max, "StrictMath.max left no site in the shared table");
        int listSites = lists.sites();
        int mathSites = maths.sites();
        for (int i = 0; i < 100; i++) {
            kes.call("invoke", list, "add", Integer.toString(i));
            kes.call("static", "java.lang.StrictMath", "max", "1", Integer.toString(i));
            kes.call("get", "java.lang.Short", "MAX_VALUE");
            new Kes().call("new", "java.util.LinkedList");
        }
        assertSame(lists, Members.of(LinkedList.class), "the LinkedList table was built again");
        assertSame(maths, Members.of(StrictMath.class), "the StrictMath table was built again");
        assertSame(shorts, Members.of(Short.class), "the Short table was built again");
        assertSame(constructor, lists.site(Members.Use.NEW, "java.util.LinkedList", 0),
                "another command set did not find the site of the shared table");
        assertSame(add, lists.site(Members.Use.INVOKE, "add", 1));
        assertSame(max, maths.site(Members.Use.STATIC, "max", 2));
        assertEquals(listSites, lists.sites(), "repeated calls added sites");
        assertEquals(mathSites, maths.sites(), "repeated calls added sites");
        assertEquals("101", kes.call("length", list));
    }
}
