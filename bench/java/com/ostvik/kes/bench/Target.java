package com.ostvik.kes.bench;

import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;

/** What the JNI harness calls: the same answer as EchoHandler, reached directly. */
public final class Target {
    public String javaCallKES(String[] args) {
        return args[0];
    }

    /**
     * The least exchange of the same strings: two lengths and the bytes in a
     * direct buffer the caller keeps, the answer's length and bytes back in
     * it; no object made by native code.
     */
    public int javaCallKESDirect(ByteBuffer io) {
        int first = io.getInt(0);
        int second = io.getInt(4);
        byte[] a = new byte[first];
        io.get(8, a);
        byte[] b = new byte[second];
        io.get(8 + first, b);
        String answer = javaCallKES(new String[] {
            new String(a, StandardCharsets.ISO_8859_1), new String(b, StandardCharsets.ISO_8859_1)});
        byte[] bytes = answer.getBytes(StandardCharsets.UTF_8);
        io.putInt(0, bytes.length);
        io.put(4, bytes);
        return bytes.length;
    }
}
