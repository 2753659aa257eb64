package com.ostvik.kes.engines.rexx.commands;

import java.lang.reflect.Array;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeSet;

/**
 * Picks the one method or constructor that a call's arguments fit, the way
 * Java does: by arity first, then convertibility, then the most specific
 * candidate; a variable-arity method is spread out only when nothing fits
 * without spreading.
 */
final class Overloads {
    /** A candidate that fits, with the arguments already converted for it. */
    static final class Choice {
        final Invocable target;
        final Object[] values;
        private final boolean spread;

        Choice(Invocable target, Object[] values, boolean spread) {
            this.target = target;
            this.values = values;
            this.spread = spread;
        }

        Class<?> type(int index) {
            return spread ? target.spreadType(index) : target.parameters[index];
        }
    }

    private Overloads() {
    }

    /**
     * @param what how messages name the member, such as {@code java.lang.Math.max}
     */
    static Choice choose(String command, String what, List<Invocable> candidates, Arg[] args, Types types)
            throws KesException {
        List<Choice> fitting = new ArrayList<>();
        for (Invocable c : candidates) {
            if (c.parameters.length == args.length) {
                Object[] values = fixed(c, args, types);
                if (values != null) {
                    fitting.add(new Choice(c, values, false));
                }
            }
        }
        if (fitting.isEmpty()) {
            for (Invocable c : candidates) {
                if (c.varArgs && args.length >= c.parameters.length - 1) {
                    Object[] values = spread(c, args, types);
                    if (values != null) {
                        fitting.add(new Choice(c, values, true));
                    }
                }
            }
        }
        if (fitting.isEmpty()) {
            boolean arityFits = false;
            for (Invocable c : candidates) {
                arityFits |= c.takes(args.length);
            }
            if (!arityFits) {
                throw new KesException(command, what + " takes " + arities(candidates) + ", not "
                        + args.length + "; candidates: " + list(candidates));
            }
            throw new KesException(command, "no overload of " + what + " accepts " + Arg.describe(args)
                    + "; candidates: " + list(candidates));
        }
        List<Choice> best = new ArrayList<>();
        for (Choice c : fitting) {
            boolean beaten = false;
            for (Choice other : fitting) {
                if (other != c && compare(other, c, args) < 0) {
                    beaten = true;
                    break;
                }
            }
            if (!beaten) {
                best.add(c);
            }
        }
        if (best.size() != 1) {
            List<Invocable> tied = new ArrayList<>();
            for (Choice c : best) {
                tied.add(c.target);
            }
            throw new KesException(command, "ambiguous call of " + what + Arg.describe(args)
                    + "; candidates: " + list(tied));
        }
        return best.get(0);
    }

    /** -1 when {@code a} is more specific than {@code b} for these arguments, 1 for the reverse, else 0. */
    private static int compare(Choice a, Choice b, Arg[] args) {
        int sign = 0;
        for (int i = 0; i < args.length; i++) {
            int c = Convert.compare(args[i], a.type(i), b.type(i));
            if (c == Convert.INCOMPARABLE || (c != 0 && sign != 0 && c != sign)) {
                return 0;
            }
            if (c != 0) {
                sign = c;
            }
        }
        return sign;
    }

    private static Object[] fixed(Invocable c, Arg[] args, Types types) {
        Object[] values = new Object[args.length];
        for (int i = 0; i < args.length; i++) {
            Object v = Convert.to(args[i], c.parameters[i], types);
            if (v == Convert.NO) {
                return null;
            }
            values[i] = v;
        }
        return values;
    }

    private static Object[] spread(Invocable c, Arg[] args, Types types) {
        int last = c.parameters.length - 1;
        Object[] values = new Object[c.parameters.length];
        for (int i = 0; i < last; i++) {
            Object v = Convert.to(args[i], c.parameters[i], types);
            if (v == Convert.NO) {
                return null;
            }
            values[i] = v;
        }
        Class<?> component = c.parameters[last].getComponentType();
        Object rest = Array.newInstance(component, args.length - last);
        for (int i = last; i < args.length; i++) {
            Object v = Convert.to(args[i], component, types);
            if (v == Convert.NO) {
                return null;
            }
            Array.set(rest, i - last, v);
        }
        values[last] = rest;
        return values;
    }

    private static String arities(List<Invocable> candidates) {
        TreeSet<Integer> counts = new TreeSet<>();
        int openFrom = Integer.MAX_VALUE;
        for (Invocable c : candidates) {
            if (c.varArgs) {
                openFrom = Math.min(openFrom, c.parameters.length - 1);
            } else {
                counts.add(c.parameters.length);
            }
        }
        List<String> parts = new ArrayList<>();
        for (int n : counts) {
            if (n < openFrom) {
                parts.add(Integer.toString(n));
            }
        }
        if (openFrom != Integer.MAX_VALUE) {
            parts.add(openFrom + " or more");
        }
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < parts.size(); i++) {
            b.append(i == 0 ? "" : i == parts.size() - 1 ? " or " : ", ").append(parts.get(i));
        }
        boolean one = parts.size() == 1 && parts.get(0).equals("1");
        return b.append(one ? " argument" : " arguments").toString();
    }

    static String list(List<Invocable> candidates) {
        TreeSet<String> sorted = new TreeSet<>();
        for (Invocable c : candidates) {
            sorted.add(c.signature());
        }
        return String.join(", ", sorted);
    }
}
