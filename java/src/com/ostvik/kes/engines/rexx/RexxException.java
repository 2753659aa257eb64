package com.ostvik.kes.engines.rexx;

/** A Rexx run that failed: the interpreter reported a Rexx error. */
public class RexxException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    private final int returnCode;

    public RexxException(int returnCode, String message) {
        super(message);
        this.returnCode = returnCode;
    }

    /** The interpreter's return code: the negative Rexx error number. */
    public int returnCode() {
        return returnCode;
    }

    /** The Rexx error number, for instance 41 for "Bad arithmetic conversion". */
    public int errorNumber() {
        return Math.abs(returnCode);
    }
}
