package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.concurrent.CompletableFuture;
import java.util.stream.Stream;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

import org.junit.jupiter.api.Test;

/** Short class names: what each kind of import makes a name stand for, and what it refuses. */
class ImportTest {
    private final Kes kes = new Kes();

    /** The class behind a name, as the command set resolves it for a new array of it. */
    private String resolve(String name) throws Exception {
        String array = kes.call("newArray", name, "0");
        return array.substring(array.lastIndexOf(':') + 1).replace("[]", "");
    }

    static Stream<Arguments> cases() {
        return Stream.of(
                Arguments.of("a class by name", new String[] {"java.util.ArrayList"}, "ArrayList", "java.util.ArrayList"),
                Arguments.of("a package on demand", new String[] {"java.util.*"}, "LinkedList", "java.util.LinkedList"),
                Arguments.of("java.lang stays", new String[] {"java.util.*"}, "StringBuilder", "java.lang.StringBuilder"),
                Arguments.of("a nested class through its outer one", new String[] {"java.util.*"}, "Map.Entry",
                        "java.util.Map$Entry"),
                Arguments.of("a nested class on demand", new String[] {"java.util.Map.*"}, "Entry",
                        "java.util.Map$Entry"),
                Arguments.of("a class by name shadows a package", new String[] {"java.awt.*", "java.util.*", "java.util.List"},
                        "List", "java.util.List"),
                Arguments.of("full names still work", new String[] {"java.awt.*"}, "java.util.List", "java.util.List"),
                Arguments.of("a class imported twice", new String[] {"java.util.List", "java.util.List"}, "List",
                        "java.util.List"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void anImportMakesASimpleNameStandForItsClass(String what, String[] imports, String name, String expected)
            throws Exception {
        for (String i : imports) {
            assertEquals("", kes.call("import", i));
        }
        assertEquals(expected, resolve(name));
    }

    @Test
    void namesWorkInEveryCommandThatTakesAClass() throws Exception {
        kes.call("import", "java.util.*");
        String list = kes.call("new", "ArrayList");
        kes.call("invoke", list, "add", "b");
        kes.call("invoke", list, "add", "a");
        kes.call("static", "Collections", "sort", list);
        assertEquals("a", kes.call("item", list, "0"));
        assertEquals("2147483647", kes.call("get", "Integer", "MAX_VALUE"));
        assertEquals("1", kes.call("length", kes.call("array", "Locale", kes.call("get", "Locale", "ROOT"))));
        assertEquals("java.util.ArrayList", kes.call("invoke", kes.call("static", "Class", "forName",
                "java.util.ArrayList"), "getName"));
    }

    @Test
    void anAmbiguousNameIsAnErrorNamingTheCandidates() throws Exception {
        kes.call("import", "java.util.*");
        kes.call("import", "java.awt.*");
        assertEquals("KES new: ambiguous class name 'List': java.util.List, java.awt.List",
                kes.refusal("new", "List"));
        assertEquals("KES newArray: ambiguous class name 'List': java.util.List, java.awt.List",
                kes.refusal("newArray", "List", "1"));
        assertEquals("java.util.ArrayList", resolve("ArrayList"), "only the ambiguous name is refused");
        kes.call("import", "java.awt.List");
        assertEquals("java.awt.List", resolve("List"), "a class imported by name settles it");
    }

    @Test
    void refusals() throws Exception {
        assertEquals("KES import: no class 'java.util.Nothing'", kes.refusal("import", "java.util.Nothing"));
        assertEquals("KES import: 'java.util.' is not a class or package name", kes.refusal("import", "java.util."));
        assertEquals("KES import: '*' is not a class or package name", kes.refusal("import", "*"));
        assertEquals("KES import: no name given", kes.refusal("import", (String) null));
        kes.call("import", "java.util.List");
        assertEquals("KES import: java.awt.List clashes with java.util.List, imported before",
                kes.refusal("import", "java.awt.List"));
        assertEquals("java.util.List", resolve("List"), "the refused import changed nothing");
        assertEquals("KES new: no class 'LinkedList'", kes.refusal("new", "LinkedList"));
    }

    @Test
    void importsBelongToTheThreadThatMadeThem() throws Exception {
        kes.call("import", "java.util.*");
        String elsewhere = CompletableFuture.supplyAsync(() -> kes.refusal("new", "ArrayList")).get();
        assertEquals("KES new: no class 'ArrayList'", elsewhere);
        assertTrue(kes.call("new", "ArrayList").endsWith(":java.util.ArrayList"));
        Kes other = new Kes();
        assertEquals("KES new: no class 'ArrayList'", other.refusal("new", "ArrayList"),
                "nor does another command set see them");
    }
}
