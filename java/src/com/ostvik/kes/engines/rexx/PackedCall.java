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
     */
    static byte[] call(RexxAndJava target, ByteBuffer io, byte[] heap) throws Exception {
        String[] args = heap == null ? unpack(io) : unpack(heap);
        String answer = target.javaCallKES(args);
        if (answer == null) {
            io.putInt(0, -1);
            return null;
        }
        if (putAscii(io, answer)) {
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

    // The arguments' bytes of a call, copied out of the thread's buffer in
    // one go: a copy per argument out of native memory costs more than the
    // strings made from it.
    private static final ThreadLocal<byte[]> SCRATCH = ThreadLocal.withInitial(() -> new byte[256]);

    /** Puts a short ASCII answer into {@code io} by way of the scratch bytes; false for any other. */
    private static boolean putAscii(ByteBuffer io, String answer) {
        int n = answer.length();
        byte[] bytes = SCRATCH.get();
        if (n > bytes.length || n > io.capacity() - ANSWER) {
            return false;
        }
        for (int i = 0; i < n; i++) {
            char c = answer.charAt(i);
            if (c >= 0x80) {
                return false;
            }
            bytes[i] = (byte) c;
        }
        io.putInt(0, n);
        io.put(ANSWER, bytes, 0, n);
        return true;
    }

    private static String[] unpack(ByteBuffer in) {
        String[] args = new String[in.getInt(4)];
        int start = HEADER + PER_ARG * args.length;
        int total = 0;
        for (int i = 0; i < args.length; i++) {
            total += Math.max(in.getInt(HEADER + PER_ARG * i), 0);
        }
        byte[] bytes = SCRATCH.get();
        if (bytes.length < total) {
            bytes = new byte[Math.max(total, 2 * bytes.length)];
            SCRATCH.set(bytes);
        }
        in.get(start, bytes, 0, total);
        int at = 0;
        for (int i = 0; i < args.length; i++) {
            int length = in.getInt(HEADER + PER_ARG * i);
            if (length < 0) {
                continue;
            }
            args[i] = new String(bytes, at, length, FORMS[in.getInt(HEADER + PER_ARG * i + 4)]);
            at += length;
        }
        return args;
    }

    private static String[] unpack(byte[] in) {
        ByteBuffer view = ByteBuffer.wrap(in);
        String[] args = new String[view.getInt(4)];
        int at = HEADER + PER_ARG * args.length;
        for (int i = 0; i < args.length; i++) {
            int length = view.getInt(HEADER + PER_ARG * i);
            if (length < 0) {
                continue;
            }
            args[i] = new String(in, at, length, FORMS[view.getInt(HEADER + PER_ARG * i + 4)]);
            at += length;
        }
        return args;
    }
}
