package com.ostvik.kes.engines.rexx.commands;

import java.math.BigDecimal;
import java.math.BigInteger;
import java.util.function.Function;
import java.util.function.IntFunction;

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

    /** How directly an argument reaches a parameter type; the earlier wins an overload. */
    private enum Category { TEXT, CHARACTER, PARSED }

    /** What decides whether text converts to a type; a remembered overload may rest only on what a shape records. */
    enum TextRule {
        /** String, CharSequence and Object: every text converts. */
        ALWAYS,
        /** char, boolean and the numbers: the text's form decides, with no side effect. */
        DEPENDS,
        /** An enum: its constants decide. */
        BY_NAME,
        /** Class: the thread's loader decides. */
        BY_LOADER,
        /** Any other type: no text converts. */
        NEVER
    }

    /**
     * The numeric types, primitive and box alike, in the order Java widens
     * them, with the two arbitrary-precision types after double. Each knows
     * how to build its value from an exact decimal, from a small whole
     * number, and (for the primitives) by widening another box.
     */
    private enum Numeric {
        BYTE(byte.class, Byte.class, Byte.MIN_VALUE, Byte.MAX_VALUE,
                BigDecimal::byteValueExact, v -> (byte) v, null),
        SHORT(short.class, Short.class, Short.MIN_VALUE, Short.MAX_VALUE,
                BigDecimal::shortValueExact, v -> (short) v, Number::shortValue),
        CHAR(char.class, Character.class, 0, 0, null, null, null),
        INT(int.class, Integer.class, Integer.MIN_VALUE, Integer.MAX_VALUE,
                BigDecimal::intValueExact, v -> v, Number::intValue),
        LONG(long.class, Long.class, Long.MIN_VALUE, Long.MAX_VALUE,
                BigDecimal::longValueExact, v -> (long) v, Number::longValue),
        FLOAT(float.class, Float.class, Long.MIN_VALUE, Long.MAX_VALUE, null, null, Number::floatValue),
        DOUBLE(double.class, Double.class, Long.MIN_VALUE, Long.MAX_VALUE, null, null, Number::doubleValue),
        BIG_INTEGER(null, BigInteger.class, Long.MIN_VALUE, Long.MAX_VALUE, BigDecimal::toBigIntegerExact, null, null),
        BIG_DECIMAL(null, BigDecimal.class, Long.MIN_VALUE, Long.MAX_VALUE, null, null, null);

        /** The order {@link #of} tries them in: the common ones first. */
        private static final Numeric[] BY_USE = {INT, LONG, DOUBLE, FLOAT, SHORT, BYTE, CHAR, BIG_INTEGER, BIG_DECIMAL};

        /** Null for the two that have no primitive. */
        final Class<?> primitive;
        final Class<?> box;
        /** The whole numbers it holds; every type but byte and short holds every {@link Arg#smallWhole} value. */
        private final long min;
        private final long max;
        /** The value of an exact whole decimal, or an ArithmeticException; null: not by this path. */
        private final Function<BigDecimal, Object> exact;
        /** The value of a {@link Arg#smallWhole} number within range; null where the exact path serves. */
        private final IntFunction<Object> small;
        /** The value of another kind's box widened to this primitive; null: nothing widens to it. */
        private final Function<Number, Object> widen;

        Numeric(Class<?> primitive, Class<?> box, long min, long max, Function<BigDecimal, Object> exact,
                IntFunction<Object> small, Function<Number, Object> widen) {
            this.primitive = primitive;
            this.box = box;
            this.min = min;
            this.max = max;
            this.exact = exact;
            this.small = small;
            this.widen = widen;
        }

        /** The kind of a primitive or box type, or null for any other type. */
        static Numeric of(Class<?> type) {
            for (Numeric k : BY_USE) {
                if (k.primitive == type || k.box == type) {
                    return k;
                }
            }
            return null;
        }

        /** Java's widening primitive conversions, extended by the arbitrary-precision types; none widens to char. */
        boolean widensTo(Numeric to) {
            return to == this || (to.compareTo(this) > 0 && to != CHAR);
        }

        boolean holds(int v) {
            return v >= min && v <= max;
        }
    }

    private Convert() {
    }

    /** The argument as a value of {@code type}, or {@link #NO}. */
    static Object to(Arg arg, Class<?> type, Types types) {
        return switch (arg.kind) {
            case NULL -> type.isPrimitive() ? NO : null;
            case HANDLE -> fromObject(arg.object, type);
            case TEXT -> fromText(arg, type, types);
        };
    }

    /**
     * Whether {@code to(arg, type, types)} would give a value. The same
     * answer, found without building the value where that is cheap.
     */
    static boolean fits(Arg arg, Class<?> type, Types types) {
        if (arg.kind == Arg.Kind.TEXT && arg.smallWhole()) {
            Numeric kind = Numeric.of(type);
            if (kind != null && kind != Numeric.CHAR) {
                return kind.holds(arg.smallValue());
            }
        }
        return to(arg, type, types) != NO;
    }

    static TextRule textRule(Class<?> type) {
        if (type.isAssignableFrom(String.class)) {
            return TextRule.ALWAYS;
        }
        if (type == boolean.class || type == Boolean.class || Numeric.of(type) != null) {
            return TextRule.DEPENDS;
        }
        if (type.isEnum()) {
            return TextRule.BY_NAME;
        }
        return type == Class.class ? TextRule.BY_LOADER : TextRule.NEVER;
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
        Category cp = category(arg, p);
        Category cq = category(arg, q);
        if (cp != cq) {
            return cp.compareTo(cq) < 0 ? -1 : 1;
        }
        if (narrower(p, q)) {
            return -1;
        }
        if (narrower(q, p)) {
            return 1;
        }
        return INCOMPARABLE;
    }

    private static Category category(Arg arg, Class<?> type) {
        return switch (arg.kind) {
            case NULL -> Category.TEXT;
            // An object passed as itself beats one that must be unboxed.
            case HANDLE -> type.isPrimitive() ? Category.CHARACTER : Category.TEXT;
            case TEXT -> type.isAssignableFrom(String.class) ? Category.TEXT
                    : type == char.class || type == Character.class ? Category.CHARACTER : Category.PARSED;
        };
    }

    /** Whether {@code p} is strictly more specific than {@code q}, as Java's overload rules see it. */
    static boolean narrower(Class<?> p, Class<?> q) {
        Numeric kp = Numeric.of(p);
        Numeric kq = Numeric.of(q);
        if (kp != null && kq != null) {
            if (kp == kq) {
                return p.isPrimitive() && !q.isPrimitive();
            }
            return kp.widensTo(kq);
        }
        return !p.isPrimitive() && !q.isPrimitive() && q.isAssignableFrom(p);
    }

    private static Object fromObject(Object value, Class<?> type) {
        if (!type.isPrimitive()) {
            return type.isInstance(value) ? value : NO;
        }
        if (type == boolean.class) {
            return value instanceof Boolean ? value : NO;
        }
        Numeric from = Numeric.of(value.getClass());
        Numeric to = Numeric.of(type);
        if (from == null || from.primitive == null || to == null || !from.widensTo(to)) {
            return NO;
        }
        if (from == to) {
            return value;
        }
        return to.widen.apply(value instanceof Character c ? Long.valueOf(c) : (Number) value);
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
        Numeric kind = Numeric.of(type);
        if (kind != null) {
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

    private static Object number(Arg arg, Numeric kind) {
        BigDecimal value = arg.number();
        boolean floating = kind == Numeric.FLOAT || kind == Numeric.DOUBLE;
        if (value == null) {
            return floating ? special(arg.text.trim(), kind) : NO;
        }
        if (floating) {
            return floating(arg, value, kind == Numeric.FLOAT);
        }
        if (kind == Numeric.BIG_DECIMAL) {
            return value;
        }
        if (kind.small != null && arg.smallWhole()) {
            // What the exact arithmetic would give, without it.
            int v = arg.smallValue();
            return kind.holds(v) ? kind.small.apply(v) : NO;
        }
        return integral(value, kind);
    }

    /** The texts that Java itself prints for the non-finite values, so they can go back in. */
    private static Object special(String text, Numeric kind) {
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
        return kind == Numeric.FLOAT ? (Object) (float) d : (Object) d;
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

    private static Object integral(BigDecimal value, Numeric kind) {
        if (kind.exact == null) {
            return NO;
        }
        if (value.signum() == 0) {
            value = BigDecimal.ZERO;
        }
        // Check the shape before any exact conversion: 1e999999999 must not build a billion digits.
        int scale = value.stripTrailingZeros().scale();
        int digits = magnitudeDigits(value);
        if (scale > 0 || digits > (kind == Numeric.BIG_INTEGER ? 100_000 : 20)) {
            return NO;
        }
        try {
            return kind.exact.apply(value);
        } catch (ArithmeticException e) {
            return NO;
        }
    }

    /** Digits before the decimal point of a non-zero value (zero or less for a pure fraction). */
    private static int magnitudeDigits(BigDecimal value) {
        return value.signum() == 0 ? 0 : value.precision() - value.scale();
    }

    private static Object constant(Class<?> type, String name) {
        Object[] constants = type.getEnumConstants();
        for (Object c : constants) {
            if (((Enum<?>) c).name().equals(name)) {
                return c;
            }
        }
        // Rexx programs often hold names upper-cased; accept any case when that is unambiguous.
        Object match = NO;
        for (Object c : constants) {
            if (((Enum<?>) c).name().equalsIgnoreCase(name)) {
                if (match != NO) {
                    return NO;
                }
                match = c;
            }
        }
        return match;
    }
}
