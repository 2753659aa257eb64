package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.math.BigDecimal;
import java.math.BigInteger;
import java.util.Random;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/** Input that once hung a call, filled the heap or was taken for something else. */
class BadInputTest {
    private final Kes kes = new Kes();

    /** Text that starts like a handle is one, or an error naming it; never a plain String. */
    @ParameterizedTest
    @ValueSource(strings = {"kes:12x:java.lang.String", "kes::java.lang.String", "kes:", "kes:abc",
        "kes:1234567890123456789:java.lang.String", "kes:-5"})
    void malformedHandleIsAnError(String text) {
        assertEquals("KES static: malformed handle '" + text + "'; a handle reads kes:<id>:<type>, as KES gave it",
                kes.refusal("static", "kestest.Sample", "take", text));
    }

    /** Text that does not start with the prefix stays text, whatever else it holds. */
    @ParameterizedTest
    @ValueSource(strings = {"KES:12:x", " kes:1", "xkes:1"})
    void otherTextIsText(String text) throws Exception {
        assertEquals("String:" + text, kes.call("static", "kestest.Sample", "take", text));
    }

    /** A message repeats an input up to 200 characters, then says how long it was. */
    @Test
    void longInputsAreCutInMessages() {
        String word = "w".repeat(1 << 20);
        String message = kes.refusal(word);
        assertTrue(message.startsWith("KES " + "w".repeat(200) + "... (1048576 characters): unknown command"),
                message.substring(0, 300));
        assertTrue(message.length() < 600, "length " + message.length());
        for (String[] call : new String[][] {
                {"new", "no.such." + word},
                {"invoke", kes.callQuietly("new", "java.lang.Object"), word},
                {"static", "java.lang.Math", word},
                {"get", "java.lang.Math", word},
                {"invoke", "kes:" + word, "toString"},
                {"invoke", "kes:1:" + word, "toString"}}) {
            String m = kes.refusal(call);
            assertTrue(m.contains("... (") && m.length() < 2000, m.length() + ": " + m.substring(0, Math.min(300, m.length())));
        }
    }

    /** Long digit strings: exact where a type takes them, refused at once past the limit. */
    static Stream<Arguments> longNumbers() {
        String big = digits(50_000, 1);
        return Stream.of(
                Arguments.of("takeBigInteger", big, "BigInteger:" + new BigInteger(big)),
                Arguments.of("takeBigInteger", "-" + big, "BigInteger:-" + new BigInteger(big)),
                Arguments.of("takeBigDecimal", big + ".5e-3", "BigDecimal:" + new BigDecimal(big + ".5e-3")),
                Arguments.of("takeBigDecimal", " +" + big + " ", "BigDecimal:" + new BigDecimal(big)),
                Arguments.of("takeLong", big, null),
                Arguments.of("takeDouble", big, null),
                Arguments.of("takeBigInteger", digits(1 << 24, 2), null),
                Arguments.of("takeBigDecimal", digits(Arg.MAX_NUMBER_TEXT + 1, 3), null),
                Arguments.of("take", digits(1 << 24, 4), "String:" + digits(1 << 24, 4)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("longNumbers")
    void longDigitStrings(String method, String text, String expected) throws Exception {
        if (expected != null) {
            assertEquals(expected, kes.call("static", "kestest.Sample", method, text));
        } else {
            assertTrue(kes.refusal("static", "kestest.Sample", method, text)
                    .startsWith("KES static: no overload of kestest.Sample." + method + " accepts ('"));
        }
    }

    /** The split parse gives what the JDK's own parse gives, for every shape of Rexx number. */
    @Test
    void splitParseMatchesTheJdk() {
        Random random = new Random(9);
        for (int i = 0; i < 300; i++) {
            String whole = digits(1 + random.nextInt(3000), random.nextLong());
            String text = switch (i % 5) {
                case 0 -> whole;
                case 1 -> whole + "." + digits(1 + random.nextInt(900), i);
                case 2 -> "." + whole;
                case 3 -> whole + "e" + (random.nextInt(2000) - 1000);
                default -> whole + "." + whole + "E+" + random.nextInt(50);
            };
            assertEquals(new BigDecimal(text), Arg.decimal(text), text.length() + " characters, shape " + i % 5);
        }
        assertThrows(NumberFormatException.class, () -> Arg.decimal(digits(500, 7) + "e99999999999"));
    }

    /** A program that never releases fails with a message while the VM can still release. */
    @Test
    void theHandleTableHasALimit() throws Exception {
        Kes small = new Kes(new CommandSet(new Handles(3)));
        String first = small.call("new", "java.lang.Object");
        small.call("new", "java.lang.Object");
        small.call("new", "java.lang.Object");
        IllegalStateException full = assertThrows(IllegalStateException.class,
                () -> small.call("new", "java.lang.Object"));
        assertEquals("KES: 3 live handles, the most allowed (kestrane.maxHandles=3); release those no longer needed"
                + " with KES('release', handle) or KES('releaseAll')", full.getMessage());
        small.call("release", first);
        small.call("new", "java.lang.Object");
        assertEquals("3", small.call("releaseAll"));
        assertEquals("0", small.call("handles"));
        assertThrows(IllegalArgumentException.class, () -> new Handles(0));
    }

    private static String digits(int n, long seed) {
        Random random = new Random(seed);
        StringBuilder b = new StringBuilder(n);
        b.append((char) ('1' + random.nextInt(9)));
        while (b.length() < n) {
            b.append((char) ('0' + random.nextInt(10)));
        }
        return b.toString();
    }
}
