package com.ostvik.kes.engines.rexx;

/**
 * A Java half declared more loosely than the library expects: the natives
 * bind by their short names, so these declarations reach the same code
 * with arrays that hold things other than strings, and this class itself
 * has no javaCallKES.
 */
public class RexxAndJava {
    static {
        System.loadLibrary("kestrane");
    }

    public native int jniInitialize4Rexx();

    public native int jniRegisterKES();

    public native String jniRexxStart(String source, Object[] args);

    native String jniRexxRun(String source, Object[] args, int[] status);
}
