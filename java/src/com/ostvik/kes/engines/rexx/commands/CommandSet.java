package com.ostvik.kes.engines.rexx.commands;

import com.ostvik.kes.engines.rexx.KesHandler;

/** The built-in vocabulary of {@code KES} for Rexx programs. */
public class CommandSet implements KesHandler {
    @Override
    public String handle(String[] args) {
        throw new UnsupportedOperationException("the KES command set is not built yet");
    }
}
