package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;

/**
 * A site hands the choice of its last call out again when the same texts
 * come back. Whatever else arrives in between (other texts, a handle, a
 * null, another overload's texts), each call must answer what a fresh
 * search answers.
 */
class RepeatedTextsTest {
    private final Kes kes = new Kes();

    /** One call and its answer. */
    private record Call(String[] args, String answer) {
    }

    private static Call call(String answer, String... args) {
        return new Call(args, answer);
    }

    @Test
    void theSameTextsAgainAndEverythingInBetween() throws Exception {
        String four = kes.call("box", "int", "-4");
        String sb = kes.call("new", "java.lang.StringBuilder", "abc");
        Call[] round = {
            call("7", "static", "java.lang.Math", "max", "3", "7"),
            call("7", "static", "java.lang.Math", "max", "3", "7"),
            call("7.5", "static", "java.lang.Math", "max", "3", "7.5"),
            call("7", "static", "java.lang.Math", "max", "3", "7"),
            call("9", "static", "java.lang.Math", "max", "9", "7"),
            call("4", "static", "java.lang.Math", "abs", four),
            call("4", "static", "java.lang.Math", "abs", "-4"),
            call("4", "static", "java.lang.Math", "abs", four),
            call("4.5", "static", "java.lang.Math", "abs", "-4.5"),
            call("4", "static", "java.lang.Math", "abs", "-4"),
            call("3", "invoke", sb, "length"),
            call("b", "invoke", sb, "charAt", "1"),
            call("c", "invoke", sb, "charAt", "2"),
            call("b", "invoke", sb, "charAt", "1"),
            call("width(long)", "static", "kestest.Sample", "width", "5"),
            call("width(float)", "static", "kestest.Sample", "width", "0.5"),
            call("width(long)", "static", "kestest.Sample", "width", "5"),
            call("pick(boolean)", "static", "kestest.Sample", "pick", "true"),
            call("pick(int)", "static", "kestest.Sample", "pick", "2"),
            call("pick(boolean)", "static", "kestest.Sample", "pick", "true"),
        };
        for (int pass = 0; pass < 3; pass++) {
            for (Call c : round) {
                assertEquals(c.answer(), kes.call(c.args()), String.join(" ", c.args()) + ", pass " + pass);
            }
            kes.call("invoke", sb, "append", "d");  // the object a handle stands for changes between passes
            round[10] = call(Integer.toString(4 + pass), "invoke", sb, "length");
        }
    }

    /** A refusal is not remembered as a choice: the same texts are refused again. */
    @Test
    void refusalsStayRefusals() throws Exception {
        String first = kes.refusal("static", "java.lang.Math", "max", "3", "seven");
        assertEquals(first, kes.refusal("static", "java.lang.Math", "max", "3", "seven"));
        assertEquals("7", kes.call("static", "java.lang.Math", "max", "3", "7"));
        assertEquals(first, kes.refusal("static", "java.lang.Math", "max", "3", "seven"));
    }
}
