package com.ostvik.kes.engines.rexx;

/** A Rexx run that failed: the interpreter reported a Rexx error. */
public class RexxException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    private final int returnCode;

    public RexxException(int returnCode, String message) {
        super(message);
        this.returnCode = returnCode;
    }

    /**
     * The interpreter's return code: the negative Rexx error number when
     * the program failed, or a positive code when the interpreter could not
     * start it at all (3, for instance, for more than 32 arguments).
     */
    public int returnCode() {
        return returnCode;
    }

    /** The Rexx error number, for instance 41 for "Bad arithmetic conversion"; 0 when the run never started. */
    public int errorNumber() {
        return returnCode < 0 ? -returnCode : 0;
    }
}
