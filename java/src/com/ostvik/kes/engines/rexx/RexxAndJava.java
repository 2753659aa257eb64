package com.ostvik.kes.engines.rexx;

import com.ostvik.kes.engines.rexx.commands.CommandSet;

import java.nio.ByteBuffer;

/**
 * The Java end of the bridge: the object that a Rexx program's {@code KES}
 * calls reach, and the native methods through which Java runs Rexx.
 *
 * <p>Most Java programs use {@link Rexx}, which sits on top of this class.
 */
public class RexxAndJava {
    private final KesHandler handler;

    /** An interface whose {@code KES} calls use the built-in command set. */
    public RexxAndJava() {
        this(builtInHandler());
    }

    /** An interface whose {@code KES} calls go to {@code handler}. */
    public RexxAndJava(KesHandler handler) {
        if (handler == null) {
            throw new NullPointerException("handler");
        }
        this.handler = handler;
        bindNativeLibrary(this);
    }

    public KesHandler handler() {
        return handler;
    }

    /** Called by the native gateway for every {@code KES(...)} of a Rexx program. */
    public String javaCallKES(String[] args) throws Exception {
        return handler.handle(args);
    }

    /**
     * The native gateway's way into {@link #javaCallKES} for objects of this
     * class: arguments and answer as bytes in the calling thread's buffer
     * {@code io} ({@code heap} holds the arguments when they do not fit it).
     * Subclasses that override {@code javaCallKES} are still called.
     */
    final byte[] javaCallKESPacked(ByteBuffer io, byte[] heap) throws Exception {
        return PackedCall.call(this, io, heap);
    }

    static KesHandler builtInHandler() {
        return new CommandSet();
    }

    // The native methods. Each binds, registers or runs for the calling thread.

    /** Binds this object as the target of {@code KES} on the calling thread, for good. */
    public native int jniInitialize4Rexx();

    /** Registers KES and the four reporting functions for Rexx run on the calling thread. */
    public native int jniRegisterKES();

    /**
     * Runs Rexx source text in store with {@code args}; answers the Rexx
     * result, or null when the run failed or returned nothing.
     */
    public native String jniRexxStart(String source, String[] args);

    public native int jniRexxDidRexxTerminate();

    public native int jniRexxWaitForTermination();

    /**
     * Runs like {@link #jniRexxStart} and also reports how the run ended:
     * {@code status[0]} the interpreter's return code (0, or a negative Rexx
     * error number), {@code status[1]} 1 when a result came back. The
     * Java-side functions are registered for the calling thread first, once.
     */
    native String jniRexxRun(String source, String[] args, int[] status);

    private static final Object LIBRARY_LOCK = new Object();
    private static boolean libraryBound;

    /**
     * A VM created by a Rexx program has had these natives registered by the
     * very library that created it, so nothing is loaded then; a Java
     * program loads the library here, on first use.
     */
    private static void bindNativeLibrary(RexxAndJava probe) {
        synchronized (LIBRARY_LOCK) {
            if (libraryBound) {
                return;
            }
            try {
                probe.jniRexxDidRexxTerminate();
            } catch (UnsatisfiedLinkError notYetBound) {
                String explicit = System.getProperty("kestrane.library");
                if (explicit != null && !explicit.isEmpty()) {
                    System.load(explicit);
                } else {
                    System.loadLibrary("kestrane");
                }
            }
            libraryBound = true;
        }
    }
}
