package com.ostvik.kes.engines.rexx.commands;

import java.math.BigDecimal;
import java.math.BigInteger;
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

    /**
     * The longest text tried as a number. Longer text is never a number to
     * the command set (a String parameter still takes it): no numeric type
     * wants more digits, and the parse would only take time.
     */
    static final int MAX_NUMBER_TEXT = 100_000;

    /** The longest input a message repeats in full. */
    static final int SHOWN = 200;

    /** Below this many digits the plain parse is the faster one. */
    private static final int SPLIT_DIGITS = 400;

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
                throw new KesException(command, "unknown or released handle '" + cut(text) + "'");
            }
            // A handle the run did not get under its policy (made before, or by another run) is judged again.
            Guard.use(handles.policy(), command, object);
            return new Arg(Kind.HANDLE, text, object);
        }
        if (text.startsWith(Handles.PREFIX)) {
            throw new KesException(command, "malformed handle '" + cut(text)
                    + "'; a handle reads kes:<id>:<type>, as KES gave it");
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
            if (kind != Kind.TEXT || text.length() > MAX_NUMBER_TEXT) {
                return null;
            }
            if (plainDigits(text)) {
                // What the pattern would find, without running it: the common case of a loop counter.
                minus = text.charAt(0) == '-';
                if (text.length() <= 18) {
                    // Fits a long, sign and all: no digit-by-digit BigDecimal parse.
                    number = BigDecimal.valueOf(Long.parseLong(text));
                } else {
                    BigDecimal magnitude = decimal(minus ? text.substring(1) : text);
                    number = minus ? magnitude.negate() : magnitude;
                }
            } else {
                Matcher m = REXX_NUMBER.matcher(text);
                if (m.matches()) {
                    minus = m.group(1).equals("-");
                    BigDecimal magnitude = decimal(m.group(2));
                    number = minus ? magnitude.negate() : magnitude;
                }
            }
        }
        return number;
    }

    /**
     * {@code new BigDecimal(text)} for an unsigned decimal with an optional
     * point and exponent, in time close to linear: the JDK's own parse is
     * quadratic in the number of digits (100,000 digits took 0.17 s).
     */
    static BigDecimal decimal(String text) {
        if (text.length() <= SPLIT_DIGITS) {
            return new BigDecimal(text);
        }
        int e = Math.max(text.indexOf('e'), text.indexOf('E'));
        String mantissa = e < 0 ? text : text.substring(0, e);
        int point = mantissa.indexOf('.');
        String digits = point < 0 ? mantissa : mantissa.substring(0, point) + mantissa.substring(point + 1);
        long scale = point < 0 ? 0 : mantissa.length() - point - 1;
        if (e >= 0) {
            scale -= Long.parseLong(text.substring(e + 1).replace("+", ""));
        }
        if (scale != (int) scale) {
            return new BigDecimal(text);  // out of range: the JDK's own error
        }
        return new BigDecimal(digits(digits, 0, digits.length()), (int) scale);
    }

    /** The digits from..to as a whole number, halves first: the JDK multiplies big numbers fast. */
    private static BigInteger digits(String s, int from, int to) {
        int n = to - from;
        if (n <= SPLIT_DIGITS) {
            return new BigInteger(s.substring(from, to));
        }
        int low = n / 2;
        return digits(s, from, to - low).multiply(BigInteger.TEN.pow(low)).add(digits(s, to - low, to));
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

    /** An input as a message repeats it: in full up to {@link #SHOWN} characters, else its start and its length. */
    static String cut(String text) {
        if (text == null || text.length() <= SHOWN) {
            return text;
        }
        return text.substring(0, SHOWN) + "... (" + text.length() + " characters)";
    }

    static String describe(Arg[] args) {
        StringBuilder b = new StringBuilder("(");
        for (int i = 0; i < args.length; i++) {
            b.append(i == 0 ? "" : ", ").append(args[i].describe());
        }
        return b.append(')').toString();
    }
}
