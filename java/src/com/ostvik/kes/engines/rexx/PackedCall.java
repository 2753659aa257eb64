package com.ostvik.kes.engines.rexx;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;

/**
 * The Java end of the gateway's packed call: the arguments arrive as bytes
 * in one buffer and the answer leaves the same way, so that the native side
 * makes no Java object for a short call. The layout is the gateway's:
 * {@code int answer, int argc}, per argument {@code int length} (-1:
 * omitted) and {@code int form}, then the arguments' bytes; the answer
 * replaces the first int with its length (-1: no value), its UTF-8 bytes
 * after it.
 */
final class PackedCall {
    private static final int ANSWER = 4;
    private static final int HEADER = 8;
    private static final int PER_ARG = 8;
    // The forms, in the gateway's order: bytes all below 0x80; UTF-8 that
    // Java's decoder reads as the gateway's would; the gateway's own UTF-16.
    private static final Charset[] FORMS = {
        StandardCharsets.ISO_8859_1,
        StandardCharsets.UTF_8,
        ByteOrder.nativeOrder() == ByteOrder.LITTLE_ENDIAN ? StandardCharsets.UTF_16LE : StandardCharsets.UTF_16BE,
    };

    private PackedCall() {
    }

    /**
     * Unpacks the arguments from {@code heap}, or from {@code io} when it is
     * null, calls {@code target.javaCallKES} and packs its answer into
     * {@code io}; answers the answer's bytes instead when they do not fit.
     * {@code scratch}, the calling thread's own array as long as {@code io},
     * is where the arguments' bytes are copied out of native memory in one
     * go: a copy per argument cost a five-argument call of the command set
     * more than the strings made from them.
     */
    static byte[] call(RexxAndJava target, ByteBuffer io, byte[] heap, byte[] scratch) throws Exception {
        String[] args = heap == null ? unpack(io, scratch) : unpack(heap);
        String answer = target.javaCallKES(args);
        if (answer == null) {
            io.putInt(0, -1);
            return null;
        }
        byte[] bytes = answer.getBytes(StandardCharsets.UTF_8);
        if (bytes.length > io.capacity() - ANSWER) {
            return bytes;
        }
        io.putInt(0, bytes.length);
        io.put(ANSWER, bytes);
        return null;
    }

    /** The arguments of a call packed into {@code in}: their bytes copied into {@code bytes} first. */
    private static String[] unpack(ByteBuffer in, byte[] bytes) {
        int argc = in.getInt(4);
        int total = 0;
        for (int i = 0; i < argc; i++) {
            total += Math.max(in.getInt(HEADER + PER_ARG * i), 0);
        }
        // What fits the buffer after its headers fits the array.
        in.get(HEADER + PER_ARG * argc, bytes, 0, total);
        return strings(in, bytes, 0);
    }

    /** The arguments of a call packed into {@code in}, which holds their bytes too. */
    private static String[] unpack(byte[] in) {
        ByteBuffer headers = ByteBuffer.wrap(in);
        return strings(headers, in, HEADER + PER_ARG * headers.getInt(4));
    }

    /** The strings that the headers in {@code headers} describe, their bytes from {@code at} in {@code bytes}. */
    private static String[] strings(ByteBuffer headers, byte[] bytes, int at) {
        String[] args = new String[headers.getInt(4)];
        for (int i = 0; i < args.length; i++) {
            int length = headers.getInt(HEADER + PER_ARG * i);
            if (length < 0) {
                continue;
            }
            args[i] = new String(bytes, at, length, FORMS[headers.getInt(HEADER + PER_ARG * i + 4)]);
            at += length;
        }
        return args;
    }
}
