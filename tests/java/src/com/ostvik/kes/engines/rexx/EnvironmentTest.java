package com.ostvik.kes.engines.rexx;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * A run from Java addresses SYSTEM, as a regina process does: a command runs
 * in the shell and sets RC, and a failing one raises ERROR. Without an
 * environment, Regina runs commands nowhere and RC reads 0.
 */
class EnvironmentTest {
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "return address()                                              | SYSTEM",
        "'true'; return rc                                             | 0",
        "'exit 3'; return rc                                           | 3",
        "'printf x >/dev/null'; return rc                              | 0",
        "signal on error; 'false'; return 'untrapped'; error: return 'error' rc sigl | error 1 1",
        "address system 'exit 7'; return rc address()                  | 7 SYSTEM",
        "'no-such-command-kes 2>/dev/null'; return rc                  | 127",
    })
    void commandsRunInTheShell(String source, String expected) {
        assertEquals(expected, Rexx.withHandler(a -> "unused").run(source));
        RexxAndJava bridge = new RexxAndJava(a -> "unused");
        bridge.jniRegisterKES();
        assertEquals(expected, bridge.jniRexxStart(source, null));
    }

    /**
     * The environment is set before the first clause without moving any
     * line: after a "#!" line too, which Regina skips, and on the same
     * line as the first clause, so errors keep their line numbers.
     */
    @Test
    void linesStayWhereTheyWere() {
        Rexx rexx = Rexx.withHandler(a -> "unused");
        assertEquals("SYSTEM 2 return address() sigl",
            rexx.run("#!/usr/bin/regina\nsignal here; here: return address() sigl sourceline(3)\nreturn address() sigl"));
        assertEquals("2", rexx.run("signal on syntax\ny = 1 + 'a'\nsyntax: return sigl"));
    }
}
