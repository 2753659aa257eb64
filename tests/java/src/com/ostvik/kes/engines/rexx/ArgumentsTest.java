package com.ostvik.kes.engines.rexx;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * How a Java argument array arrives in Rexx: each case is checked through
 * the raw native method and through the API, which must agree.
 */
class ArgumentsTest {
    /** arg(), then for the first three positions: Exists, Omitted, [value]. */
    static final String DESCRIBE =
        "r = arg(); do i = 1 to 3; r = r '|' arg(i,'E')arg(i,'O')'['arg(i)']'; end; return r";

    static Stream<Arguments> cases() {
        return Stream.of(
            Arguments.of("null array", null, "0 | 01[] | 01[] | 01[]"),
            Arguments.of("empty array", new String[0], "0 | 01[] | 01[] | 01[]"),
            Arguments.of("one null element", new String[] {null}, "0 | 01[] | 01[] | 01[]"),
            Arguments.of("one empty string", new String[] {""}, "1 | 10[] | 01[] | 01[]"),
            Arguments.of("two empty strings", new String[] {"", ""}, "2 | 10[] | 10[] | 01[]"),
            Arguments.of("null in the middle", new String[] {"a", null, "c"}, "3 | 10[a] | 01[] | 10[c]"),
            Arguments.of("null first", new String[] {null, "b"}, "2 | 01[] | 10[b] | 01[]"),
            Arguments.of("trailing null", new String[] {"a", null}, "1 | 10[a] | 01[] | 01[]"),
            Arguments.of("blanks kept", new String[] {" x ", "  "}, "2 | 10[ x ] | 10[  ] | 01[]"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void rawNativeMethod(String name, String[] args, String expected) {
        RexxAndJava bridge = new RexxAndJava(a -> "unused");
        bridge.jniRegisterKES();
        assertEquals(expected, bridge.jniRexxStart(DESCRIBE, args));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void api(String name, String[] args, String expected) {
        assertEquals(expected, Rexx.withHandler(a -> "unused").run(DESCRIBE, args));
    }

    /** The arguments Rexx passes on through KES are the ones Java gave, omitted ones as null. */
    @Test
    void argumentsReachTheHandlerAsTheScriptPassedThem() {
        String[][] seen = new String[1][];
        Rexx rexx = Rexx.withHandler(a -> {
            seen[0] = a.clone();
            return "ok";
        });
        assertEquals("ok", rexx.run("return KES(arg(1), , '', arg(3))", "x", null, "z"));
        assertEquals(java.util.Arrays.asList("x", null, "", "z"), java.util.Arrays.asList(seen[0]));
    }

    /** A subclass's own javaCallKES is what KES reaches, with the arguments as Rexx passed them. */
    static final class Overriding extends RexxAndJava {
        Overriding() {
            super(a -> "the handler, not the override");
        }

        @Override
        public String javaCallKES(String[] args) {
            return "override " + java.util.Arrays.asList(args);
        }
    }

    @Test
    void subclassOverrideIsCalled() {
        // The plain class first, so that its javaCallKES is the one the
        // library knows already: the subclass's object still reaches its own.
        RexxAndJava plain = new RexxAndJava(a -> "plain");
        plain.jniRegisterKES();
        assertEquals("plain", plain.jniRexxStart("return KES('a')", null));
        Overriding bridge = new Overriding();
        bridge.jniRegisterKES();
        assertEquals("override [a, null, , d]", bridge.jniRexxStart("return KES('a', , '', 'd')", null));
        assertEquals("override []", bridge.jniRexxStart("return KES()", null));
        assertEquals("plain", plain.jniRexxStart("return KES('a')", null));
        Rexx rexx = Rexx.withHandler(a -> "through Rexx");
        assertEquals("through Rexx", rexx.run("return KES('a')"));
        assertEquals("override [b]", bridge.jniRexxStart("return KES('b')", null));
    }

    /**
     * Regina's RexxStart takes at most 32 arguments and refuses more with
     * its initialisation failure (3). The library still copies every element
     * first, so a huge array must cross without running out of local
     * references (the VM's checks would say so) and fail cleanly.
     */
    @ParameterizedTest
    @ValueSource(ints = {32, 33, 100_000})
    void manyArguments(int n) {
        String[] args = new String[n];
        for (int i = 0; i < n; i++) {
            args[i] = i == 7 ? null : Integer.toString(i);
        }
        String script = "s = 0; do i = 1 to arg(); if arg(i,'E') then s = s + arg(i); end; return arg() s arg(" + n + ")";
        RexxAndJava bridge = new RexxAndJava(a -> "unused");
        bridge.jniRegisterKES();
        Rexx rexx = Rexx.withHandler(a -> "unused");
        if (n <= 32) {
            String expected = n + " " + (n * (n - 1) / 2 - 7) + " " + (n - 1);
            assertEquals(expected, bridge.jniRexxStart(script, args));
            assertEquals(expected, rexx.run(script, args));
        } else {
            org.junit.jupiter.api.Assertions.assertNull(bridge.jniRexxStart(script, args));
            RexxException e = org.junit.jupiter.api.Assertions.assertThrows(RexxException.class, () -> rexx.run(script, args));
            assertEquals(3, e.returnCode());
        }
        assertEquals("still fine", rexx.run("return 'still fine'"));
    }
}
