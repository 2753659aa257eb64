package com.ostvik.kes.engines.rexx;

/**
 * A Rexx run that failed: the interpreter reported a Rexx error, or could
 * not start the run. When the failure started in Java (a KES handler that
 * threw, a destination that failed) that exception is the cause.
 */
public class RexxException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /** What Regina said about the failure; text parts null when it said nothing of them. */
    record Details(int returnCode, int subcode, int line, String programName, String errorText, String detail) {}

    private final int returnCode;
    private final int subcode;
    private final int line;
    private final String programName;
    private final String errorText;
    private final String detail;

    public RexxException(int returnCode, String message) {
        this(message, new Details(returnCode, 0, 0, null, null, null));
    }

    RexxException(String message, Details details) {
        super(message);
        this.returnCode = details.returnCode();
        this.subcode = details.subcode();
        this.line = details.line();
        this.programName = details.programName();
        this.errorText = details.errorText();
        this.detail = details.detail();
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

    /** The error's subcode, 14 for error 40.14; 0 when Regina gave none. */
    public int subcode() {
        return subcode;
    }

    /** The line of the program where the error was raised; 0 when Regina did not say. */
    public int line() {
        return line;
    }

    /** The program's name as Regina's messages show it; null when unknown. */
    public String programName() {
        return programName;
    }

    /** Regina's text for the error number, "Bad arithmetic conversion"; null when unknown. */
    public String errorText() {
        return errorText;
    }

    /** Regina's text for the subcode, with the values it names; null when it gave none. */
    public String detail() {
        return detail;
    }
}
