package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * What the stem and proxy commands refuse before they reach the bridge's
 * library, in a Java program using the command set on its own. What
 * they do with it is shown with the real interpreter, in
 * tests/rexx/commands/stems.rexx and callbacks.rexx.
 */
class WithoutLibraryTest {
    private final Kes kes = new Kes();

    @ParameterizedTest(name = "[{0}]")
    @CsvSource(delimiter = '|', value = {
        "a b|'a b' is not a stem name",
        "1x.|'1x.' is not a stem name",
        ".|'.' is not a stem name",
        "a.b.|'a.b.' is not a stem name",
        "é.|'é.' is not a stem name",
        "list.|works only in a KES call of a running Rexx program",
        "List|works only in a KES call of a running Rexx program",
        "_a!?@#$.|works only in a KES call of a running Rexx program",
    })
    void stemNames(String stem, String refusal) throws Exception {
        String list = kes.call("new", "java.util.ArrayList");
        assertEquals("KES toStem: " + refusal, kes.refusal("toStem", list, stem));
        assertEquals("KES fromStem: " + refusal, kes.refusal("fromStem", stem));
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "java.util.ArrayList|return 0|java.util.ArrayList is not an interface",
        "java.util.Comparator||no routine given",
    })
    void proxies(String type, String routine, String refusal) throws Exception {
        assertEquals("KES proxy: " + refusal, kes.refusal("proxy", type, routine == null ? "" : routine));
    }

    /** With nothing on java.library.path the jar loads its own copy of the library, so a proxy can be made. */
    @org.junit.jupiter.api.Test
    void theJarBringsTheLibraryAProxyNeeds() throws Exception {
        String comparator = kes.call("proxy", "java.util.Comparator", "return 0");
        org.junit.jupiter.api.Assertions.assertTrue(comparator.startsWith("kes:"), comparator);
    }
}
