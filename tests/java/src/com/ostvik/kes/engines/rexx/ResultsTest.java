package com.ostvik.kes.engines.rexx;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Optional;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * An empty result, no result and a failed run are three different answers
 * for the API; the raw native method answers "" for the first and null for
 * both others.
 */
class ResultsTest {
    private static final KesHandler THROWS = a -> {
        throw new IllegalStateException("handler refused");
    };

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "return ''            | ''",
        "return               | <none>",
        "exit                 | <none>",
        "nop                  | <none>",
        "exit ''              | ''",
        "return 'a b'         | a b",
        "exit 3               | 3",
        "return copies('x',300) = copies('x',300) | 1",
    })
    void successfulRuns(String source, String expected) {
        RexxAndJava bridge = new RexxAndJava(a -> "unused");
        bridge.jniRegisterKES();
        Rexx rexx = Rexx.withHandler(a -> "unused");
        if (expected.equals("<none>")) {
            assertNull(bridge.jniRexxStart(source, null));
            assertNull(rexx.run(source));
            assertEquals(Optional.empty(), rexx.call(source));
        } else {
            assertEquals(expected, bridge.jniRexxStart(source, null));
            assertEquals(expected, rexx.run(source));
            assertEquals(Optional.of(expected), rexx.call(source));
        }
    }

    /** A result longer than the interpreter's own buffer comes back whole. */
    @ParameterizedTest
    @ValueSource(ints = {255, 256, 257, 100_000})
    void longResults(int length) {
        String r = Rexx.withHandler(a -> "unused").run("return copies('ab', arg(1)%2) || left('c', arg(1)//2)",
            Integer.toString(length));
        assertEquals(length, r.length());
        assertTrue(r.startsWith("abab"));
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "return 1+'a'               | -41 | Bad arithmetic conversion",
        "return 5/0                 | -42 | Arithmetic overflow",
        "return 1 +                 | -64 | Syntax error",
        "interpret 'return 1 +'     | -64 | Syntax error",
        "say (                      | -36 | Unmatched",
        "signal nowhere             | -16 | Label not found",
        "return KES('x')            | -40 | Incorrect call to routine",
        "call KES 'x'               | -40 | Incorrect call to routine",
    })
    void failedRuns(String source, int returnCode, String text) {
        RexxAndJava bridge = new RexxAndJava(THROWS);
        bridge.jniRegisterKES();
        assertNull(bridge.jniRexxStart(source, null));

        Rexx rexx = Rexx.withHandler(THROWS);
        RexxException e = assertThrows(RexxException.class, () -> rexx.run(source));
        assertEquals(returnCode, e.returnCode());
        assertEquals(-returnCode, e.errorNumber());
        assertTrue(e.getMessage().contains(text), e.getMessage());
        assertThrows(RexxException.class, () -> rexx.call(source));
        // A failure leaves nothing behind: the same object runs again.
        assertEquals("fine", rexx.run("return 'fine'"));
    }

    /** A null from the handler is "no value": fine for CALL, error 44 in an expression. */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "call KES; return symbol('RESULT') | LIT",
        "return KES()                      | <error 44>",
    })
    void handlerReturningNull(String source, String expected) {
        Rexx rexx = Rexx.withHandler(a -> null);
        if (expected.equals("<error 44>")) {
            assertEquals(-44, assertThrows(RexxException.class, () -> rexx.run(source)).returnCode());
        } else {
            assertEquals(expected, rexx.run(source));
        }
    }
}
