package com.ostvik.kes.bench;

import com.ostvik.kes.engines.rexx.KesHandler;

/**
 * The long-text figures' handler: each direction on its own, and both.
 * {@code KES('in', text)} takes the text into Java and answers nothing much;
 * {@code KES('keep', text)} keeps it and {@code KES('out')} answers what was
 * kept; {@code KES('echo', text)} answers the text itself.
 */
public final class TextHandler implements KesHandler {
    private String kept = "";

    @Override
    public String handle(String[] args) {
        switch (args[0]) {
            case "in":
                return args[1].isEmpty() ? "empty" : "";
            case "keep":
                kept = args[1];
                return "";
            case "out":
                return kept;
            case "echo":
                return args[1];
            default:
                throw new IllegalArgumentException(args[0]);
        }
    }
}
