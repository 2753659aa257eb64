package com.ostvik.kes.engines.rexx.commands;

import java.math.BigDecimal;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * One Rexx argument as the command set sees it: Java null (an omitted argument
 * or the null marker), the object behind a handle, or plain text. Text is
 * parsed as a Rexx number at most once, however many overloads try it.
 */
final class Arg {
    /** What a Rexx program writes for Java null; unquoted {@code .null} evaluates to it. */
    static final String NULL_MARKER = ".NULL";

    enum Kind { NULL, HANDLE, TEXT }

    /** Rexx's number syntax: blanks around, a sign with optional blanks after it, an optional exponent. */
    private static final Pattern REXX_NUMBER = Pattern.compile(
            "[ \\t]*([+-]?)[ \\t]*((?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?)[ \\t]*");

    final Kind kind;
    /** The text as Rexx gave it; null for an omitted argument. */
    final String text;
    /** The handle's object, the text itself, or null. */
    final Object object;

    private boolean parsed;
    private BigDecimal number;
    private boolean minus;
    private byte whole;
    private int wholeValue;

    private Arg(Kind kind, String text, Object object) {
        this.kind = kind;
        this.text = text;
        this.object = object;
    }

    static Arg of(String text, Handles handles, String command) throws KesException {
        if (text == null || text.equalsIgnoreCase(NULL_MARKER)) {
            return new Arg(Kind.NULL, text, null);
        }
        if (Handles.isHandle(text)) {
            Object object = handles.lookup(text);
            if (object == null) {
                throw new KesException(command, "unknown or released handle '" + text + "'");
            }
            return new Arg(Kind.HANDLE, text, object);
        }
        return new Arg(Kind.TEXT, text, text);
    }

    static Arg[] of(String[] texts, int from, Handles handles, String command) throws KesException {
        Arg[] args = new Arg[Math.max(0, texts.length - from)];
        for (int i = 0; i < args.length; i++) {
            args[i] = of(texts[from + i], handles, command);
        }
        return args;
    }

    /** The text's value as a Rexx number, or null when it is not one. */
    BigDecimal number() {
        if (!parsed) {
            parsed = true;
            if (kind == Kind.TEXT && plainDigits(text)) {
                // What the pattern would find, without running it: the common case of a loop counter.
                minus = text.charAt(0) == '-';
                if (text.length() <= 18) {
                    // Fits a long, sign and all: no digit-by-digit BigDecimal parse.
                    number = BigDecimal.valueOf(Long.parseLong(text));
                } else {
                    BigDecimal magnitude = new BigDecimal(minus ? text.substring(1) : text);
                    number = minus ? magnitude.negate() : magnitude;
                }
            } else if (kind == Kind.TEXT) {
                Matcher m = REXX_NUMBER.matcher(text);
                if (m.matches()) {
                    minus = m.group(1).equals("-");
                    BigDecimal magnitude = new BigDecimal(m.group(2));
                    number = minus ? magnitude.negate() : magnitude;
                }
            }
        }
        return number;
    }

    /** Digits only, perhaps after a minus sign: text the pattern matches with nothing around the digits. */
    private static boolean plainDigits(String text) {
        int n = text.length();
        int from = n > 0 && text.charAt(0) == '-' ? 1 : 0;
        if (n == from) {
            return false;
        }
        for (int i = from; i < n; i++) {
            char c = text.charAt(i);
            if (c < '0' || c > '9') {
                return false;
            }
        }
        return true;
    }

    /**
     * Whether the text is a whole number of at most seven digits. Every
     * numeric type from int up holds such a number exactly (it is below 2^24,
     * where float still holds every whole number), so whether it converts is
     * a matter of byte and short range only, found without exact arithmetic.
     */
    boolean smallWhole() {
        if (whole == 0) {
            whole = 2;
            BigDecimal v = number();
            if (v != null) {
                if (v.signum() == 0) {
                    whole = 1;
                    wholeValue = 0;
                } else if (v.precision() - v.scale() <= 7
                        && (v.scale() <= 0 || v.stripTrailingZeros().scale() <= 0)) {
                    whole = 1;
                    wholeValue = v.intValue();
                }
            }
        }
        return whole == 1;
    }

    /** The value of a {@link #smallWhole} text. */
    int smallValue() {
        return wholeValue;
    }

    /** Whether the text carried a minus sign, which keeps -0 apart from 0 for float and double. */
    boolean negative() {
        number();
        return minus;
    }

    /** The argument as a message shows it. */
    String describe() {
        return switch (kind) {
            case NULL -> NULL_MARKER;
            case HANDLE -> text;
            case TEXT -> quote(text);
        };
    }

    static String quote(String text) {
        String shown = text.length() > 40 ? text.substring(0, 37) + "..." : text;
        return "'" + shown + "'";
    }

    static String describe(Arg[] args) {
        StringBuilder b = new StringBuilder("(");
        for (int i = 0; i < args.length; i++) {
            b.append(i == 0 ? "" : ", ").append(args[i].describe());
        }
        return b.append(')').toString();
    }
}
