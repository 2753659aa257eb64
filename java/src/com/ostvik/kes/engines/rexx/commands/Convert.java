package com.ostvik.kes.engines.rexx.commands;

import java.math.BigDecimal;
import java.math.BigInteger;

/**
 * Turns Rexx arguments into Java values of a wanted type, and ranks how well
 * an argument fits a type, which is what picks one overload over another.
 *
 * <p>A Rexx string is text first: where an overload takes the text itself
 * (String, CharSequence, Object) it wins over one that would have to parse it
 * as a number, so {@code "abc".indexOf("5")} searches for the text "5" and
 * {@code new BigDecimal("0.1")} keeps every digit. A single character comes
 * next, then every parsed conversion (numbers, booleans, enums, classes).
 */
final class Convert {
    /** Stands for "does not convert"; null is a legitimate converted value. */
    static final Object NO = new Object();

    static final int INCOMPARABLE = 2;

    private static final int TEXT = 0;
    private static final int CHARACTER = 1;
    private static final int PARSED = 2;

    private Convert() {
    }

    /** The argument as a value of {@code type}, or {@link #NO}. */
    static Object to(Arg arg, Class<?> type, Types types) {
        switch (arg.kind) {
            case NULL:
                return type.isPrimitive() ? NO : null;
            case HANDLE:
                return fromObject(arg.object, type);
            default:
                return fromText(arg, type, types);
        }
    }

    /**
     * Whether {@code to(arg, type, types)} would give a value. The same
     * answer, found without building the value where that is cheap.
     */
    static boolean fits(Arg arg, Class<?> type, Types types) {
        if (arg.kind == Arg.Kind.TEXT && arg.smallWhole()) {
            int kind = numericKind(type);
            if (kind >= 0 && kind != CHAR) {
                int v = arg.smallValue();
                if (kind == BYTE) {
                    return v >= Byte.MIN_VALUE && v <= Byte.MAX_VALUE;
                }
                return kind != SHORT || (v >= Short.MIN_VALUE && v <= Short.MAX_VALUE);
            }
        }
        return to(arg, type, types) != NO;
    }

    // What decides whether text converts to a type; a remembered overload may rest only on what a shape records.
    static final int TEXT_ALWAYS = 0;
    static final int TEXT_DEPENDS = 1;
    static final int TEXT_BY_NAME = 2;
    static final int TEXT_BY_LOADER = 3;
    static final int TEXT_NEVER = 4;

    /**
     * {@link #TEXT_ALWAYS} for String, CharSequence and Object;
     * {@link #TEXT_DEPENDS} where the text's form decides, with no side
     * effect (char, boolean, numbers); {@link #TEXT_BY_NAME} for an enum,
     * whose constants decide; {@link #TEXT_BY_LOADER} for Class, which the
     * thread's loader decides; {@link #TEXT_NEVER} for any other type.
     */
    static int textRule(Class<?> type) {
        if (type.isAssignableFrom(String.class)) {
            return TEXT_ALWAYS;
        }
        if (type == char.class || type == Character.class || type == boolean.class || type == Boolean.class
                || numericKind(type) >= 0) {
            return TEXT_DEPENDS;
        }
        if (type.isEnum()) {
            return TEXT_BY_NAME;
        }
        return type == Class.class ? TEXT_BY_LOADER : TEXT_NEVER;
    }

    /**
     * How two parameter types, both of which accept {@code arg}, compare for
     * it: -1 when {@code p} fits better, 1 when {@code q} does, 0 when they are
     * the same type, {@link #INCOMPARABLE} when neither is more specific.
     */
    static int compare(Arg arg, Class<?> p, Class<?> q) {
        if (p == q) {
            return 0;
        }
        int cp = category(arg, p);
        int cq = category(arg, q);
        if (cp != cq) {
            return cp < cq ? -1 : 1;
        }
        if (narrower(p, q)) {
            return -1;
        }
        if (narrower(q, p)) {
            return 1;
        }
        return INCOMPARABLE;
    }

    private static int category(Arg arg, Class<?> type) {
        switch (arg.kind) {
            case NULL:
                return TEXT;
            case HANDLE:
                // An object passed as itself beats one that must be unboxed.
                return type.isPrimitive() ? CHARACTER : TEXT;
            default:
                if (type.isAssignableFrom(String.class)) {
                    return TEXT;
                }
                return type == char.class || type == Character.class ? CHARACTER : PARSED;
        }
    }

    /** Whether {@code p} is strictly more specific than {@code q}, as Java's overload rules see it. */
    static boolean narrower(Class<?> p, Class<?> q) {
        int kp = numericKind(p);
        int kq = numericKind(q);
        if (kp >= 0 && kq >= 0) {
            if (kp == kq) {
                return p.isPrimitive() && !q.isPrimitive();
            }
            return widens(kp, kq);
        }
        return !p.isPrimitive() && !q.isPrimitive() && q.isAssignableFrom(p);
    }

    // Numeric kinds, primitive and box alike, in the order Java widens them.
    private static final int BYTE = 0;
    private static final int SHORT = 1;
    private static final int CHAR = 2;
    private static final int INT = 3;
    private static final int LONG = 4;
    private static final int FLOAT = 5;
    private static final int DOUBLE = 6;
    private static final int BIG_INTEGER = 7;
    private static final int BIG_DECIMAL = 8;

    private static int numericKind(Class<?> type) {
        if (type == int.class || type == Integer.class) {
            return INT;
        }
        if (type == long.class || type == Long.class) {
            return LONG;
        }
        if (type == double.class || type == Double.class) {
            return DOUBLE;
        }
        if (type == float.class || type == Float.class) {
            return FLOAT;
        }
        if (type == short.class || type == Short.class) {
            return SHORT;
        }
        if (type == byte.class || type == Byte.class) {
            return BYTE;
        }
        if (type == char.class || type == Character.class) {
            return CHAR;
        }
        if (type == BigInteger.class) {
            return BIG_INTEGER;
        }
        if (type == BigDecimal.class) {
            return BIG_DECIMAL;
        }
        return -1;
    }

    /** Java's widening primitive conversions, extended by the two arbitrary-precision types. */
    private static boolean widens(int from, int to) {
        if (from == to) {
            return true;
        }
        switch (from) {
            case BYTE:
                return to != CHAR;
            case SHORT:
            case CHAR:
                return to >= INT;
            case BIG_INTEGER:
                return to == BIG_DECIMAL;
            case BIG_DECIMAL:
                return false;
            default:
                return to > from;
        }
    }

    private static Object fromObject(Object value, Class<?> type) {
        if (!type.isPrimitive()) {
            return type.isInstance(value) ? value : NO;
        }
        int from = numericKind(value.getClass());
        int to = numericKind(type);
        if (type == boolean.class) {
            return value instanceof Boolean ? value : NO;
        }
        if (from < 0 || from >= BIG_INTEGER || to < 0 || !widens(from, to)) {
            return NO;
        }
        if (from == to) {
            return value;
        }
        long integral = value instanceof Character ? (Character) value : 0;
        Number n = value instanceof Number ? (Number) value : Long.valueOf(integral);
        switch (to) {
            case SHORT:
                return n.shortValue();
            case INT:
                return n.intValue();
            case LONG:
                return n.longValue();
            case FLOAT:
                return n.floatValue();
            default:
                return n.doubleValue();
        }
    }

    private static Object fromText(Arg arg, Class<?> type, Types types) {
        String text = arg.text;
        if (type.isAssignableFrom(String.class)) {
            return text;
        }
        if (type == char.class || type == Character.class) {
            return text.length() == 1 ? Character.valueOf(text.charAt(0)) : NO;
        }
        if (type == boolean.class || type == Boolean.class) {
            return bool(text);
        }
        int kind = numericKind(type);
        if (kind >= 0) {
            return number(arg, kind);
        }
        if (type.isEnum()) {
            return constant(type, text);
        }
        if (type == Class.class) {
            Class<?> named = types.type(text);
            return named == null ? NO : named;
        }
        return NO;
    }

    private static Object bool(String text) {
        String t = text.trim();
        if (t.equals("1") || t.equalsIgnoreCase("true")) {
            return Boolean.TRUE;
        }
        if (t.equals("0") || t.equalsIgnoreCase("false")) {
            return Boolean.FALSE;
        }
        return NO;
    }

    private static Object number(Arg arg, int kind) {
        BigDecimal value = arg.number();
        if (value == null) {
            return kind == FLOAT || kind == DOUBLE ? special(arg.text.trim(), kind) : NO;
        }
        switch (kind) {
            case BIG_DECIMAL:
                return value;
            case FLOAT:
                return floating(arg, value, true);
            case DOUBLE:
                return floating(arg, value, false);
            default:
                return kind <= LONG && kind != CHAR && arg.smallWhole()
                        ? small(arg.smallValue(), kind) : integral(value, kind);
        }
    }

    /** What {@link #integral} gives for a {@link Arg#smallWhole} value, without its exact arithmetic. */
    private static Object small(int v, int kind) {
        switch (kind) {
            case BYTE:
                return v >= Byte.MIN_VALUE && v <= Byte.MAX_VALUE ? (Object) (byte) v : NO;
            case SHORT:
                return v >= Short.MIN_VALUE && v <= Short.MAX_VALUE ? (Object) (short) v : NO;
            case INT:
                return v;
            default:
                return (long) v;
        }
    }

    /** The texts that Java itself prints for the non-finite values, so they can go back in. */
    private static Object special(String text, int kind) {
        double d;
        if (text.equals("NaN")) {
            d = Double.NaN;
        } else if (text.equals("Infinity") || text.equals("+Infinity")) {
            d = Double.POSITIVE_INFINITY;
        } else if (text.equals("-Infinity")) {
            d = Double.NEGATIVE_INFINITY;
        } else {
            return NO;
        }
        return kind == FLOAT ? (Object) (float) d : (Object) d;
    }

    /**
     * A float only when the float keeps the value as written, so that a
     * long decimal goes to a double overload rather than losing digits.
     */
    private static Object floating(Arg arg, BigDecimal value, boolean single) {
        if (magnitudeDigits(value) > (single ? 40 : 310)) {
            return NO;
        }
        if (single) {
            float f = value.floatValue();
            if (Float.isInfinite(f) || new BigDecimal(Float.toString(f)).compareTo(value) != 0) {
                return NO;
            }
            return f == 0 && arg.negative() ? -0.0f : f;
        }
        double d = value.doubleValue();
        if (Double.isInfinite(d)) {
            return NO;
        }
        return d == 0 && arg.negative() ? -0.0d : d;
    }

    private static Object integral(BigDecimal value, int kind) {
        if (value.signum() == 0) {
            value = BigDecimal.ZERO;
        }
        // Check the shape before any exact conversion: 1e999999999 must not build a billion digits.
        int scale = value.stripTrailingZeros().scale();
        int digits = magnitudeDigits(value);
        if (scale > 0 || digits > (kind == BIG_INTEGER ? 100_000 : 20)) {
            return NO;
        }
        try {
            switch (kind) {
                case BYTE:
                    return value.byteValueExact();
                case SHORT:
                    return value.shortValueExact();
                case CHAR:
                    return NO;
                case INT:
                    return value.intValueExact();
                case LONG:
                    return value.longValueExact();
                default:
                    return value.toBigIntegerExact();
            }
        } catch (ArithmeticException e) {
            return NO;
        }
    }

    /** Digits before the decimal point of a non-zero value (zero or less for a pure fraction). */
    private static int magnitudeDigits(BigDecimal value) {
        return value.signum() == 0 ? 0 : value.precision() - value.scale();
    }

    @SuppressWarnings({"unchecked", "rawtypes"})
    private static Object constant(Class<?> type, String name) {
        Object[] constants = type.getEnumConstants();
        for (Object c : constants) {
            if (((Enum) c).name().equals(name)) {
                return c;
            }
        }
        // Rexx programs often hold names upper-cased; accept any case when that is unambiguous.
        Object match = NO;
        for (Object c : constants) {
            if (((Enum) c).name().equalsIgnoreCase(name)) {
                if (match != NO) {
                    return NO;
                }
                match = c;
            }
        }
        return match;
    }
}
