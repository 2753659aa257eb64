package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Which overload a call reaches, and how a call that fits none or two is refused. */
class OverloadTest {
    private final Kes kes = new Kes();

    private static Arguments call(String expected, String... args) {
        return Arguments.of(String.join(" ", args), args, expected);
    }

    static Stream<Arguments> chosen() {
        return Stream.of(
                call("7", "static", "java.lang.Math", "max", "3", "7"),
                call("7.0", "static", "java.lang.Math", "max", "3.5", "7"),
                // A float would drop digits here, so the double overload takes it.
                call("3.14159265358979", "static", "java.lang.Math", "abs", "-3.14159265358979"),
                call("0", "static", "Math", "abs", "-0"),
                call("rank(long)", "static", "kestest.Sample", "rank(long)", "5"),
                call("rank(Object)", "static", "kestest.Sample", "rank", "5"),
                call("width(long)", "static", "kestest.Sample", "width", "5"),
                call("width(float)", "static", "kestest.Sample", "width", "0.5"),
                call("width(double)", "static", "kestest.Sample", "width", "0.1234567891"),
                call("pick(boolean)", "static", "kestest.Sample", "pick", "true"),
                call("pick(int)", "static", "kestest.Sample", "pick", "2"),
                // Text first: indexOf(String), not indexOf(int ch); isDigit(char), not isDigit(int codePoint).
                call("1", "invoke", "a5", "indexOf", "5"),
                call("1", "static", "java.lang.Character", "isDigit", "5"),
                call("0.1", "new", "java.math.BigDecimal", "0.1"),
                call("2", "invoke", "hello", "indexOf", "l"),
                call("a-b", "static", "java.lang.String", "format", "%s-%s", "a", "b"),
                call("plain", "static", "java.lang.String", "format", "plain"),
                call("a-b-c", "static", "java.lang.String", "join", "-", "a", "b", "c"),
                call("1-2", "static", "kestest.Sample", "join", "-", "1", "2"),
                call("6", "static", "kestest.Sample", "sum", "1", "2", "3"),
                call("0", "static", "kestest.Sample", "sum"),
                call("spread:0", "static", "kestest.Sample", "spread"),
                call("first:a+1", "static", "kestest.Sample", "spread", "a", "b"),
                // invoke on plain text calls String's methods on that text.
                call("14", "invoke", "kestest.Sample", "length"),
                call("HELLO", "invoke", "hello", "toUpperCase"),
                call("ell", "invoke", "hello", "substring(int, int)", "1", "4"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("chosen")
    void theMostSpecificFittingOverloadIsCalled(String label, String[] args, String expected) throws Exception {
        assertEquals(expected, kes.call(args));
    }

    @Test
    void varargsTakeAnArrayAsItIsOrSpreadArguments() throws Exception {
        String parts = kes.call("array", "String", "x", "y");
        assertEquals("x+y", kes.call("static", "java.lang.String", "join", "+", parts));
        String numbers = kes.call("array", "int", "4", "5");
        assertEquals("9", kes.call("static", "kestest.Sample", "sum", numbers));
        String list = kes.call("static", "java.util.List", "of", "1", "2", "3");
        assertEquals("3", kes.call("length", list));
        String ints = kes.call("static", "java.util.stream.IntStream", "of", "3", "1", "2");
        assertEquals("6", kes.call("invoke", ints, "sum"));
    }

    @Test
    void aSignaturePicksTheOverloadThatTextFirstWouldMiss() throws Exception {
        String list = kes.call("new", "java.util.ArrayList");
        kes.call("invoke", list, "add", "x");
        kes.call("invoke", list, "add", "0");
        assertEquals("1", kes.call("invoke", list, "remove", "0"), "remove(Object) took the text '0'");
        assertEquals("x", kes.call("invoke", list, "remove(int)", "0"));
        assertEquals("0", kes.call("length", list));
    }

    static Stream<Arguments> refused() {
        return Stream.of(
                call("KES static: ambiguous call of kestest.Sample.pick('1'); candidates: pick(boolean), pick(int)",
                        "static", "kestest.Sample", "pick", "1"),
                call("KES static: ambiguous call of java.util.Objects.requireNonNull('x', .NULL); candidates: "
                        + "requireNonNull(java.lang.Object, java.lang.String), "
                        + "requireNonNull(java.lang.Object, java.util.function.Supplier)",
                        "static", "java.util.Objects", "requireNonNull", "x", ".NULL"),
                call("KES static: java.lang.Math.max takes 2 arguments, not 1; candidates: max(double, double), "
                        + "max(float, float), max(int, int), max(long, long)",
                        "static", "java.lang.Math", "max", "1"),
                call("KES static: no overload of java.lang.Math.max accepts ('a', '7'); candidates: "
                        + "max(double, double), max(float, float), max(int, int), max(long, long)",
                        "static", "java.lang.Math", "max", "a", "7"),
                call("KES invoke: java.lang.String.substring takes 1 or 2 arguments, not 3; candidates: "
                        + "substring(int), substring(int, int)",
                        "invoke", "text", "substring", "1", "2", "3"),
                call("KES static: kestest.Sample.join takes 1 or more arguments, not 0; candidates: "
                        + "join(java.lang.String, int...), join(java.lang.String, java.lang.String...)",
                        "static", "kestest.Sample", "join"),
                call("KES static: no overload of kestest.Sample.sum accepts ('1', 'x'); candidates: sum(int...)",
                        "static", "kestest.Sample", "sum", "1", "x"),
                call("KES invoke: no java.lang.String.substring(long); candidates: substring(int), "
                        + "substring(int, int)",
                        "invoke", "text", "substring(long)", "1"),
                call("KES new: new java.lang.StringBuilder takes 0 or 1 arguments, not 2; candidates: "
                        + "StringBuilder(), StringBuilder(int), StringBuilder(java.lang.CharSequence), "
                        + "StringBuilder(java.lang.String)",
                        "new", "java.lang.StringBuilder", "a", "b"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("refused")
    void aCallThatFitsNoneOrTwoNamesTheCandidates(String label, String[] args, String expected) {
        assertEquals(expected, kes.refusal(args));
    }
}
