package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Rexx text converted to every parameter type, through a real invocation. */
class ConversionTest {
    private final Kes kes = new Kes();

    /** Method of kestest.Sample, argument text, what the method saw (null: the argument does not fit). */
    static Stream<Arguments> conversions() {
        return Stream.of(
                Arguments.of("take", "", "String:"),
                Arguments.of("take", " padded ", "String: padded "),
                Arguments.of("takeCharSequence", "abc", "CharSequence:abc"),
                Arguments.of("takeObject", "5", "java.lang.String:5"),
                Arguments.of("takeObject", "", "java.lang.String:"),

                Arguments.of("takeBoolean", "1", "boolean:true"),
                Arguments.of("takeBoolean", "0", "boolean:false"),
                Arguments.of("takeBoolean", "true", "boolean:true"),
                Arguments.of("takeBoolean", "FALSE", "boolean:false"),
                Arguments.of("takeBoolean", "2", null),
                Arguments.of("takeBoolean", "", null),
                Arguments.of("takeBoolean", "yes", null),
                Arguments.of("takeBoxedBoolean", "true", "Boolean:true"),

                Arguments.of("takeByte", "-128", "byte:-128"),
                Arguments.of("takeByte", "127", "byte:127"),
                Arguments.of("takeByte", "128", null),
                Arguments.of("takeBoxedByte", "1e2", "Byte:100"),
                Arguments.of("takeShort", "-32768", "short:-32768"),
                Arguments.of("takeShort", "32768", null),
                Arguments.of("takeBoxedShort", "7", "Short:7"),

                Arguments.of("takeInt", "1e3", "int:1000"),
                Arguments.of("takeInt", "1E3", "int:1000"),
                Arguments.of("takeInt", "-0", "int:0"),
                Arguments.of("takeInt", " 7 ", "int:7"),
                Arguments.of("takeInt", "+ 7", "int:7"),
                Arguments.of("takeInt", "1.0", "int:1"),
                Arguments.of("takeInt", "12.50e1", "int:125"),
                Arguments.of("takeInt", "2147483647", "int:2147483647"),
                Arguments.of("takeInt", "-2147483648", "int:-2147483648"),
                Arguments.of("takeInt", "2147483648", null),
                Arguments.of("takeInt", "1.5", null),
                Arguments.of("takeInt", "", null),
                Arguments.of("takeInt", "0x10", null),
                Arguments.of("takeInt", "1e999999999", null),
                Arguments.of("takeInt", "1e-999999999", null),
                Arguments.of("takeBoxedInt", "-0", "Integer:0"),
                Arguments.of("takeLong", "9223372036854775807", "long:9223372036854775807"),
                Arguments.of("takeLong", "9223372036854775808", null),
                Arguments.of("takeBoxedLong", "1e18", "Long:1000000000000000000"),

                Arguments.of("takeFloat", "0.1", "float:0.1"),
                Arguments.of("takeFloat", "-0", "float:-0.0"),
                Arguments.of("takeFloat", "3.14159265358979", null),
                Arguments.of("takeFloat", "1e39", null),
                Arguments.of("takeBoxedFloat", "2.5", "Float:2.5"),
                Arguments.of("takeDouble", "1e3", "double:1000.0"),
                Arguments.of("takeDouble", "-0", "double:-0.0"),
                Arguments.of("takeDouble", ".5", "double:0.5"),
                Arguments.of("takeDouble", "3.14159265358979", "double:3.14159265358979"),
                Arguments.of("takeDouble", "NaN", "double:NaN"),
                Arguments.of("takeDouble", "-Infinity", "double:-Infinity"),
                Arguments.of("takeDouble", "1e400", null),
                Arguments.of("takeDouble", "", null),
                Arguments.of("takeBoxedDouble", "1e-3", "Double:0.001"),

                Arguments.of("takeChar", "a", "char:a"),
                Arguments.of("takeChar", "5", "char:5"),
                Arguments.of("takeChar", " ", "char: "),
                Arguments.of("takeChar", "ab", null),
                Arguments.of("takeChar", "", null),
                Arguments.of("takeBoxedChar", "\u00e9", "Character:\u00e9"),

                Arguments.of("takeBigInteger", "123456789012345678901234567890", "BigInteger:123456789012345678901234567890"),
                Arguments.of("takeBigInteger", "1e20", "BigInteger:100000000000000000000"),
                Arguments.of("takeBigInteger", "1.5", null),
                Arguments.of("takeBigInteger", "1e999999999", null),
                Arguments.of("takeBigDecimal", "0.10", "BigDecimal:0.10"),
                Arguments.of("takeBigDecimal", "-1.5e-3", "BigDecimal:-0.0015"),
                Arguments.of("takeBigDecimal", "abc", null),

                Arguments.of("takeColor", "RED", "Color:RED"),
                Arguments.of("takeColor", "red", "Color:RED"),
                Arguments.of("takeColor", "Green", "Color:Green"),
                Arguments.of("takeColor", "green", null),
                Arguments.of("takeColor", "BLUE", null),
                Arguments.of("takeClass", "java.util.Map.Entry", "Class:java.util.Map$Entry"),
                Arguments.of("takeClass", "String", "Class:java.lang.String"),
                Arguments.of("takeClass", "no.such.Type", null));
    }

    @ParameterizedTest(name = "{0}({1})")
    @MethodSource("conversions")
    @Timeout(10)
    void textConvertsToTheParameterType(String method, String text, String expected) throws Exception {
        if (expected != null) {
            assertEquals(expected, kes.call("static", "kestest.Sample", method, text));
        } else {
            String message = kes.refusal("static", "kestest.Sample", method, text);
            assertTrue(message.startsWith("KES static: no overload of kestest.Sample." + method + " accepts ('"),
                    message);
        }
    }

    static Stream<Arguments> nulls() {
        return Stream.of(
                Arguments.of("takeObject", ".NULL", "null"),
                Arguments.of("takeObject", ".null", "null"),
                Arguments.of("takeObject", null, "null"),
                Arguments.of("takeBoxedInt", ".NULL", "Integer:null"),
                Arguments.of("take", null, "String:null"));
    }

    @ParameterizedTest(name = "{0}({1})")
    @MethodSource("nulls")
    void theNullMarkerAndAnOmittedArgumentAreNull(String method, String text, String expected) throws Exception {
        assertEquals(expected, kes.call("static", "kestest.Sample", method, text));
    }

    @Test
    void nullDoesNotFitAPrimitive() {
        assertTrue(kes.refusal("static", "kestest.Sample", "takeInt", ".NULL")
                .startsWith("KES static: no overload of kestest.Sample.takeInt accepts (.NULL)"));
    }

    @Test
    void aHandleStandsForItsObjectAndUnboxesAndWidens() throws Exception {
        String sb = kes.call("new", "java.lang.StringBuilder", "xy");
        assertEquals("CharSequence:xy", kes.call("static", "kestest.Sample", "takeCharSequence", sb));
        assertEquals("java.lang.StringBuilder:xy", kes.call("static", "kestest.Sample", "takeObject", sb));
        String boxed = kes.call("box", "int", "42");
        assertEquals("int:42", kes.call("static", "kestest.Sample", "takeInt", boxed));
        assertEquals("long:42", kes.call("static", "kestest.Sample", "takeLong", boxed));
        assertEquals("double:42.0", kes.call("static", "kestest.Sample", "takeDouble", boxed));
        assertTrue(kes.refusal("static", "kestest.Sample", "takeShort", boxed).contains("no overload"));
        assertTrue(kes.refusal("static", "kestest.Sample", "take", sb).contains("no overload"),
                "a handle is never passed as its own text");
    }
}
