package com.ostvik.kes.bench;

import com.ostvik.kes.engines.rexx.KesHandler;

/** As little Java work as a KES call can have: the first argument back. */
public final class EchoHandler implements KesHandler {
    @Override
    public String handle(String[] args) {
        return args[0];
    }
}
