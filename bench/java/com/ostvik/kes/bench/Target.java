package com.ostvik.kes.bench;

/** What the JNI harness calls: the same answer as EchoHandler, reached directly. */
public final class Target {
    public String javaCallKES(String[] args) {
        return args[0];
    }
}
