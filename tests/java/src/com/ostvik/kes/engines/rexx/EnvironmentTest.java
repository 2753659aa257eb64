package com.ostvik.kes.engines.rexx;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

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
     * A command environment of Java: RC and ERROR as the handler answers
     * them. Regina 3.6 raises ERROR for a failure an environment reports
     * (either flag of its interface), so a negative RC is ERROR too.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "address kes 'ok'; return rc                                                  | 0",
        "address kes 'rc 5'; return rc                                                | 5",
        "signal on error; address kes 'rc 5'; return 'no'; error: return 'error' rc sigl | error 5 1",
        "signal on error; address kes 'rc -2'; return 'no'; error: return 'error' rc     | error -2",
        "signal on error; address kes 'throw'; return 'no'; error: return 'error' rc     | error -1",
        "address kes; 'rc 7'; x = rc; address system 'exit 4'; return x rc address()     | 7 4 KES",
        "address kes; 'rc 7'; address system; 'exit 4'; return rc address()              | 4 SYSTEM",
        "call on error name err; address kes 'rc 1'; return 'went on' rc; err: return     | went on 1",
    })
    void javaCommandEnvironment(String source, String expected) {
        List<String> seen = new ArrayList<>();
        RexxOptions options = new RexxOptions().command("kes", command -> {
            seen.add(command);
            if (command.equals("throw")) {
                throw new IllegalStateException("refused");
            }
            return command.startsWith("rc ") ? Integer.parseInt(command.substring(3)) : 0;
        });
        assertEquals(expected, Rexx.withHandler(a -> "unused").with(options).run(source));
        assertEquals(1, seen.size(), seen.toString());
        // The environment is the run's: another run does not reach the handler.
        Rexx.withHandler(a -> "unused").run("address kes 'rc 1'");
        assertEquals(1, seen.size(), seen.toString());
    }

    /** A run can start in a Java environment; a handler that threw is the cause of a run that failed of it. */
    @Test
    void startingInAJavaEnvironmentAndTheCause() {
        List<String> seen = new ArrayList<>();
        IllegalStateException refused = new IllegalStateException("refused");
        RexxOptions options = new RexxOptions().environment("Editor").command("editor", command -> {
            if (command.equals("throw")) {
                throw refused;
            }
            seen.add(command);
            return 0;
        });
        Rexx rexx = Rexx.withHandler(a -> "unused").with(options);
        assertEquals("EDITOR 0", rexx.run("'top'; 'next 3'; return address() rc"));
        assertEquals(List.of("top", "next 3"), seen);
        // Untrapped, the ERROR does not end the run; with SIGNAL ON ERROR
        // and no label it does, and the handler's exception is why.
        assertEquals("-1", rexx.run("'throw'; return rc"));
        RexxException e = assertThrows(RexxException.class, () -> rexx.run("nop\nsignal on error\n'throw'"));
        assertSame(refused, e.getCause());
        assertEquals(3, e.line());
    }

    /**
     * A thread keeps the image of a string it ran, and its image starts in
     * the environment of that run: the same string object run again in
     * another environment starts there, and in the first one after that.
     */
    @Test
    void theSameStringStartsInEachRunsOwnEnvironment() {
        String source = "return address()";
        Rexx plain = Rexx.withHandler(a -> "unused");
        Rexx editor = plain.with(new RexxOptions().environment("Editor").command("editor", command -> 0));
        Rexx other = plain.with(new RexxOptions().environment("OTHER"));
        for (int round = 0; round < 3; round++) {
            assertEquals("SYSTEM", plain.run(source));
            assertEquals("EDITOR", editor.run(source));
            assertEquals("OTHER", other.run(source));
            assertEquals("SYSTEM", plain.with(new RexxOptions()).run(source));
        }
    }

    /**
     * A source with no clause of its own (Regina crashes on such a program)
     * still has the starting ADDRESS: it runs and answers nothing.
     */
    @ParameterizedTest
    @ValueSource(strings = {"", "   ", "/* only a comment */", ";", "\n\n"})
    void sourcesWithNoClauseOfTheirOwn(String source) {
        assertNull(Rexx.withHandler(a -> "unused").run(source));
        RexxAndJava bridge = new RexxAndJava(a -> "unused");
        bridge.jniRegisterKES();
        assertNull(bridge.jniRexxStart(source, null));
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
        // A "#!" line alone is a program with no clause of its own, not an empty source.
        assertNull(rexx.run("#!/usr/bin/regina"));
    }
}
