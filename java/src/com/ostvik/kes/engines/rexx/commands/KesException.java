package com.ostvik.kes.engines.rexx.commands;

/**
 * A {@code KES} call that the command set itself refuses: an unknown command,
 * class, method, field or handle, a wrong argument count, or arguments that
 * fit no overload. The message always reads {@code KES <command>: <what>}.
 *
 * <p>It carries no stack trace: the gateway prints the exception it gets, and
 * for a mistake in the Rexx program the message is all that helps.
 */
public final class KesException extends Exception {
    private static final long serialVersionUID = 1L;

    public KesException(String command, String message) {
        this(command, message, null);
    }

    KesException(String command, String message, Throwable cause) {
        super((command == null || command.isEmpty() ? "KES" : "KES " + Arg.cut(command)) + ": " + message,
                cause, false, false);
    }
}
