package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.util.Map;
import java.util.concurrent.atomic.AtomicReference;
import java.util.stream.Stream;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

import kestest.Sample;

/** Each command's main path, its results, and each of its refusals. */
class CommandTest {
    private final Kes kes = new Kes();

    @AfterEach
    void resetStatics() {
        Sample.counter = 0;
        Sample.note = null;
    }

    @Test
    void objectsMethodsAndFields() throws Exception {
        String list = kes.call("NEW", "java.util.ArrayList");
        assertTrue(list.startsWith("kes:") && list.endsWith(":java.util.ArrayList"), list);
        assertEquals("1", kes.call("invoke", list, "add", "hello"));
        assertEquals("", kes.call("Invoke", list, "add", "0", "first"), "void answers empty");
        assertEquals("first", kes.call("invoke", list, "get", "0"));
        assertEquals("2", kes.call("invoke", list, "size"));

        String sample = kes.call("new", "kestest.Sample(int)", "1e3");
        assertEquals("fresh/1000", kes.call("invoke", sample, "describe"));
        assertEquals("", kes.call("set", sample, "label", "renamed"));
        assertEquals("renamed", kes.call("get", sample, "label"));
        assertEquals("", kes.call("set", sample, "size", "-0"));
        assertEquals("0", kes.call("get", sample, "size"));
        assertEquals("sample", kes.call("get", "kestest.Sample", "NAME"));
        assertEquals("sample", kes.call("get", sample, "NAME"), "a static field through an object");
        assertEquals("", kes.call("set", "kestest.Sample", "counter", "41"));
        assertEquals(41, Sample.counter);
        String type = kes.call("invoke", sample, "getClass");
        assertEquals("", kes.call("set", type, "counter", "42"), "a Class handle stands for its class");
        assertEquals("42", kes.call("get", type, "counter"));
        assertEquals("kestest.Sample", kes.call("invoke", type, "getName"));
    }

    @Test
    void resultsComeBackAsRexxText() throws Exception {
        assertEquals("0", kes.call("invoke", "abc", "isEmpty"));
        assertEquals("1", kes.call("invoke", "", "isEmpty"));
        assertEquals("b", kes.call("invoke", "abc", "charAt", "1"));
        assertEquals("9223372036854775807", kes.call("get", "Long", "MAX_VALUE"));
        assertEquals("1.0E10", kes.call("static", "Double", "valueOf", "1e10"));
        assertEquals("12345678901234567890", kes.call("new", "java.math.BigInteger", "12345678901234567890"));
        String day = kes.call("static", "java.time.DayOfWeek", "of", "1");
        assertTrue(day.startsWith("kes:") && day.endsWith(":java.time.DayOfWeek"), "an enum is an object");
        assertEquals("MONDAY", kes.call("invoke", day, "name"));
        assertEquals("1", kes.call("invoke", day, "equals", day));
    }

    @Test
    void wasNullTellsJavaNullFromEmptyTextAndVoid() throws Exception {
        assertEquals("", kes.call("static", "kestest.Sample", "nullString"));
        assertEquals("1", kes.call("wasNull"));
        assertEquals("1", kes.call("wasNull"), "asking does not reset it");
        assertEquals("", kes.call("static", "kestest.Sample", "empty"));
        assertEquals("0", kes.call("wasNull"));
        kes.call("static", "kestest.Sample", "nullString");
        assertEquals("", kes.call("static", "kestest.Sample", "nothing"));
        assertEquals("0", kes.call("wasNull"), "void is not null");
        String map = kes.call("new", "java.util.HashMap");
        assertEquals("", kes.call("item", map, "missing"));
        assertEquals("1", kes.call("wasNull"));
    }

    @Test
    void boxMakesTypedObjects() throws Exception {
        assertEquals("00042", kes.call("static", "String", "format", "%05d", kes.call("box", "int", "42")));
        assertEquals(Long.valueOf(7), kes.object(kes.call("box", "java.lang.Long", "7")));
        assertEquals(Character.valueOf('x'), kes.object(kes.call("box", "char", "x")));
        assertEquals("5", kes.object(kes.call("box", "String", "5")));
        assertEquals(Sample.Color.RED, kes.object(kes.call("box", "kestest.Sample.Color", "RED")));
    }

    @Test
    void arraysCollectionsAndMaps() throws Exception {
        String grid = kes.call("newArray", "int", "2", "3");
        assertEquals("2", kes.call("length", grid));
        assertEquals("3", kes.call("length", kes.call("item", grid, "1")));
        String words = kes.call("newArray", "String", "2");
        assertEquals("", kes.call("item", words, "0"));
        assertEquals("1", kes.call("wasNull"));
        assertEquals("", kes.call("setItem", words, "1", "b"));
        assertArrayEquals(new String[] {null, "b"}, (String[]) kes.object(words));

        String doubles = kes.call("array", "double", "1", "2.5", "-0");
        assertArrayEquals(new double[] {1, 2.5, -0.0}, (double[]) kes.object(doubles));
        assertEquals("KES array: cannot convert 'x' to double (value 2)",
                kes.refusal("array", "double", "1", "x"));
        assertEquals("KES setItem: cannot convert 'x' to double for double[]",
                kes.refusal("setItem", doubles, "0", "x"));
        assertEquals("0", kes.call("length", kes.call("array", "String")));

        String list = kes.call("static", "java.util.Arrays", "asList", "a", "b");
        assertEquals("b", kes.call("item", list, "1"));
        kes.call("setItem", list, "1", "c");
        assertEquals("c", kes.call("item", list, "1"));
        String set = kes.call("new", "java.util.TreeSet", list);
        assertEquals("c", kes.call("item", set, "1"), "a collection in its iteration order");
        String map = kes.call("new", "java.util.TreeMap");
        kes.call("setItem", map, "k", "v");
        kes.call("setItem", map, "n", ".NULL");
        assertEquals("2", kes.call("length", map));
        assertEquals("v", kes.call("item", map, "k"));
        Map<?, ?> javaMap = (Map<?, ?>) kes.object(map);
        assertTrue(javaMap.containsKey("n") && javaMap.get("n") == null, "the null marker stored null");
        assertEquals("5", kes.call("length", "hello"));
        assertEquals("e", kes.call("item", "hello", "1"));

        assertThrows(ArrayIndexOutOfBoundsException.class, () -> kes.call("item", doubles, "3"));
        assertThrows(IndexOutOfBoundsException.class, () -> kes.call("item", set, "2"));
    }

    @Test
    void javaExceptionsAreThrownAsTheyAreAndReadBack() throws Exception {
        assertEquals("", kes.call("exception"), "nothing failed yet");
        IOException thrown = assertThrows(IOException.class,
                () -> kes.call("static", "kestest.Sample", "fail", "disk full"));
        assertEquals("disk full", thrown.getMessage());
        assertEquals("java.io.IOException: disk full", kes.call("exception"));
        assertEquals("java.io.IOException", kes.call("exception", "CLASS"));
        assertEquals("disk full", kes.call("exception", "message"));
        assertSame(thrown, kes.object(kes.call("exception", "object")));
        kes.call("static", "Math", "max", "1", "2");
        assertEquals("java.io.IOException", kes.call("exception", "class"), "kept until the next failure");

        assertThrows(NumberFormatException.class, () -> kes.call("static", "Integer", "parseInt", "x"));
        assertEquals("java.lang.NumberFormatException: For input string: \"x\"", kes.call("exception"));
        kes.refusal("static", "Math", "nope");
        assertEquals("com.ostvik.kes.engines.rexx.commands.KesException", kes.call("exception", "class"));
        assertEquals("KES static: no method 'nope' in java.lang.Math", kes.call("exception", "message"));
        assertEquals("", kes.call("exception", "clear"));
        assertEquals("", kes.call("exception", "text"));
        assertEquals("", kes.call("exception", "message"));

        assertThrows(NullPointerException.class, () -> kes.call("new", "java.lang.StringBuilder(String)", ".NULL"));
        assertEquals("java.lang.NullPointerException", kes.call("exception", "class"));
    }

    @Test
    void eachThreadReadsItsOwnLastFailure() throws Exception {
        assertThrows(NumberFormatException.class, () -> kes.call("static", "Integer", "parseInt", "x"));
        AtomicReference<String> seen = new AtomicReference<>();
        Thread other = new Thread(() -> {
            try {
                seen.set("[" + kes.call("exception") + "]");
            } catch (Exception e) {
                seen.set(e.toString());
            }
        });
        other.start();
        other.join();
        assertEquals("[]", seen.get());
        assertEquals("java.lang.NumberFormatException", kes.call("exception", "class"));
    }

    @Test
    void aMethodOfAHiddenClassIsCalledThroughItsPublicInterface() throws Exception {
        String task = kes.call("static", "kestest.Sample", "hidden");
        kes.call("invoke", task, "run");
        assertEquals(1, Sample.counter);
        String iterator = kes.call("invoke", kes.call("static", "java.util.List", "of", "a"), "iterator");
        assertEquals("1", kes.call("invoke", iterator, "hasNext"));
        assertEquals("a", kes.call("invoke", iterator, "next"));
    }

    static Stream<Arguments> refusals() {
        String commands = "the commands are " + String.join(", ", CommandSet.commands());
        return Stream.of(
                Arguments.of(new String[] {}, "KES: no command given; " + commands),
                Arguments.of(new String[] {null}, "KES: no command given; " + commands),
                Arguments.of(new String[] {"bogus"}, "KES bogus: unknown command; " + commands),
                Arguments.of(new String[] {"invoke", "x"},
                        "KES invoke: wrong number of arguments (1); usage: KES('invoke', object, method [, arg]...)"),
                Arguments.of(new String[] {"get", "Integer", "MAX_VALUE", "x"},
                        "KES get: wrong number of arguments (3); usage: KES('get', object | class, field)"),
                Arguments.of(new String[] {"releaseAll", "x"},
                        "KES releaseAll: wrong number of arguments (1); usage: KES('releaseAll')"),
                Arguments.of(new String[] {"new", "java.util.ArrayLis"}, "KES new: no class 'java.util.ArrayLis'"),
                Arguments.of(new String[] {"static", "no.Such", "m"}, "KES static: no class 'no.Such'"),
                Arguments.of(new String[] {"new", ".NULL"}, "KES new: no class given"),
                Arguments.of(new String[] {"new", "java.util.List"},
                        "KES new: java.util.List is an interface and cannot be instantiated"),
                Arguments.of(new String[] {"new", "java.util.AbstractList"},
                        "KES new: java.util.AbstractList is abstract and cannot be instantiated"),
                Arguments.of(new String[] {"new", "java.lang.Math"}, "KES new: java.lang.Math has no public constructor"),
                Arguments.of(new String[] {"invoke", "abc", "sise"}, "KES invoke: no method 'sise' in java.lang.String"),
                Arguments.of(new String[] {"invoke", ".NULL", "size"}, "KES invoke: cannot invoke 'size' on null"),
                Arguments.of(new String[] {"static", "java.lang.Math", "maxx", "1", "2"},
                        "KES static: no method 'maxx' in java.lang.Math"),
                Arguments.of(new String[] {"static", "java.lang.String", "length"},
                        "KES static: java.lang.String.length is not static; call it with invoke on an object"),
                Arguments.of(new String[] {"get", "java.lang.Integer", "MAX"},
                        "KES get: no field 'MAX' in java.lang.Integer"),
                Arguments.of(new String[] {"get", "kestest.Sample", "label"},
                        "KES get: field 'label' of kestest.Sample is not static; name an object"),
                Arguments.of(new String[] {"get", ".NULL", "x"}, "KES get: cannot reach field 'x' of null"),
                Arguments.of(new String[] {"set", "java.lang.Integer", "MAX_VALUE", "1"},
                        "KES set: field 'MAX_VALUE' of java.lang.Integer is final"),
                Arguments.of(new String[] {"set", "kestest.Sample", "counter", "many"},
                        "KES set: cannot convert 'many' to int for field 'counter' of kestest.Sample"),
                Arguments.of(new String[] {"invoke", "kes:999999999", "size"},
                        "KES invoke: unknown or released handle 'kes:999999999'"),
                Arguments.of(new String[] {"box", "integer", "1"}, "KES box: no type 'integer'"),
                Arguments.of(new String[] {"box", "int", "1.5"}, "KES box: cannot convert '1.5' to int"),
                Arguments.of(new String[] {"box", "Integer", ".NULL"}, "KES box: cannot box null"),
                Arguments.of(new String[] {"newArray", "void", "1"}, "KES newArray: no type 'void'"),
                Arguments.of(new String[] {"newArray", "int", "two"}, "KES newArray: length 'two' is not a whole number"),
                Arguments.of(new String[] {"item", "abc", "first"}, "KES item: index 'first' is not a whole number"),
                Arguments.of(new String[] {"length", ".NULL"}, "KES length: the container is null"),
                Arguments.of(new String[] {"setItem", "abc", "0", "x"}, "KES setItem: cannot set items of java.lang.String"),
                Arguments.of(new String[] {"release", "abc"}, "KES release: 'abc' is not a handle"),
                Arguments.of(new String[] {"exception", "all"},
                        "KES exception: unknown part 'all'; the parts are text, class, message, object, clear"));
    }

    @ParameterizedTest(name = "{1}")
    @MethodSource("refusals")
    void refusalsReadKesCommandWhat(String[] args, String expected) {
        assertEquals(expected, kes.refusal(args));
    }

    @Test
    void objectsWithoutLengthOrItemsAreRefused() throws Exception {
        String object = kes.call("new", "java.lang.Object");
        assertEquals("KES length: java.lang.Object has no length", kes.refusal("length", object));
        assertEquals("KES item: java.lang.Object has no items", kes.refusal("item", object, "0"));
    }
}
