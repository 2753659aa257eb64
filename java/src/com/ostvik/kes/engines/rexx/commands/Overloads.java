package com.ostvik.kes.engines.rexx.commands;

import java.lang.ref.WeakReference;
import java.lang.reflect.Array;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Objects;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.ConcurrentHashMap;

/**
 * Picks the one method or constructor that a call's arguments fit, the way
 * Java does: by arity first, then convertibility, then the most specific
 * candidate; a variable-arity method is spread out only when nothing fits
 * without spreading.
 */
final class Overloads {
    /** A candidate that fits, with the arguments already converted for it, its variable arity perhaps spread out. */
    record Choice(Invocable target, Object[] values, boolean spread) {
        Class<?> type(int index) {
            return spread ? target.spreadType(index) : target.parameters[index];
        }
    }

    private Overloads() {
    }

    /**
     * The candidates of one member of one class for one number of arguments,
     * and the overload each shape of arguments picked there, so that a loop
     * calling the same member with alike arguments converts them only for
     * the one overload it calls.
     *
     * <p>Which candidates fit, and which of those wins, depends on the
     * arguments through nothing but their kinds, the class of each handle,
     * and whether each text converts to each parameter type at its position.
     * A shape records exactly those, so a shape seen before picks what it
     * picked then. Where a conversion depends on more than the text (a class
     * name, which the thread's loader resolves) the site does not remember.
     */
    static final class Site {
        /** Beyond this many shapes a site starts over, so varied arguments cannot grow it without end. */
        static final int SHAPES = 64;

        final List<Invocable> candidates;
        private final String what;
        /** Per position, the parameter types whose acceptance of text the shape records; null: none kept. */
        private final Class<?>[][] probes;
        /** Per position, whether the text itself belongs to the shape (an enum constant's name). */
        private final boolean[] byText;
        private final ConcurrentHashMap<Shape, Pick> picks = new ConcurrentHashMap<>();

        /**
         * @param what how messages name the member, such as {@code java.lang.Math.max}
         */
        Site(String what, List<Invocable> candidates, int arity) {
            this.what = what;
            this.candidates = candidates;
            Class<?>[][] probes = new Class<?>[arity][];
            byText = new boolean[arity];
            for (int i = 0; i < arity && probes != null; i++) {
                Set<Class<?>> types = new LinkedHashSet<>();
                for (Invocable c : candidates) {
                    if (c.parameters.length == arity) {
                        types.add(c.parameters[i]);
                    }
                    if (c.varArgs && arity >= c.parameters.length - 1) {
                        types.add(c.spreadType(i));
                    }
                }
                List<Class<?>> depends = new ArrayList<>();
                for (Class<?> t : types) {
                    Convert.TextRule rule = Convert.textRule(t);
                    if (rule == Convert.TextRule.DEPENDS) {
                        depends.add(t);
                    } else if (rule == Convert.TextRule.BY_NAME) {
                        byText[i] = true;
                    } else if (rule == Convert.TextRule.BY_LOADER) {
                        depends = null;
                        break;
                    }
                }
                if (depends == null || depends.size() >= Long.SIZE - 1) {
                    probes = null;
                } else {
                    probes[i] = depends.toArray(new Class<?>[0]);
                }
            }
            this.probes = probes;
        }

        /**
         * The last call here whose arguments were all plain text bound to
         * primitive parameters, so that the same texts pick the same
         * overload and convert to equal values: a loop calling with the same
         * literals skips reading, probing and converting them again.
         */
        private record Repeat(String[] texts, Choice choice) {
        }

        private volatile Repeat repeat;

        /** The choice of the last call here, when {@code texts[from..]} are the texts it had; else null. */
        Choice repeated(String[] texts, int from) {
            Repeat last = repeat;
            if (last == null || texts.length - from != last.texts.length) {
                return null;
            }
            for (int i = 0; i < last.texts.length; i++) {
                if (!last.texts[i].equals(texts[from + i])) {
                    return null;
                }
            }
            return last.choice;
        }

        /** Remembers {@code choice} for {@code texts[from..]} where {@link #repeated} may hand it out again. */
        void remember(String[] texts, int from, Arg[] args, Choice choice) {
            if (choice.spread()) {
                return;
            }
            for (int i = 0; i < args.length; i++) {
                if (args[i].kind != Arg.Kind.TEXT || !choice.target().parameters[i].isPrimitive()) {
                    return;
                }
            }
            repeat = new Repeat(java.util.Arrays.copyOfRange(texts, from, texts.length), choice);
        }

        /** As {@link Overloads#choose}, from what this site remembers where it can. */
        Choice choose(String command, Arg[] args, Types types) throws KesException {
            Shape shape = shape(args, types);
            if (shape != null) {
                Pick pick = picks.get(shape);
                if (pick != null) {
                    Invocable target = pick.target();
                    Object[] values = pick.spread() ? spread(target, args, types) : fixed(target, args, types);
                    if (values != null) {
                        return new Choice(target, values, pick.spread());
                    }
                }
            }
            Choice choice = Overloads.choose(command, what, candidates, args, types);
            if (shape != null) {
                if (picks.size() >= SHAPES) {
                    picks.clear();
                }
                picks.put(shape.kept(), new Pick(choice.target(), choice.spread()));
            }
            return choice;
        }

        int shapes() {
            return picks.size();
        }

        private Shape shape(Arg[] args, Types types) {
            if (probes == null || args.length != probes.length) {
                return null;
            }
            long[] codes = new long[args.length];
            Object[] refs = null;
            for (int i = 0; i < args.length; i++) {
                Arg arg = args[i];
                Object ref = null;
                switch (arg.kind) {
                    case NULL -> codes[i] = Shape.NULL;
                    case HANDLE -> {
                        codes[i] = Shape.HANDLE;
                        ref = arg.object.getClass();
                    }
                    case TEXT -> {
                        long bits = 0;
                        Class<?>[] p = probes[i];
                        for (int j = 0; j < p.length; j++) {
                            if (Convert.fits(arg, p[j], types)) {
                                bits |= 1L << j;
                            }
                        }
                        codes[i] = bits;
                        ref = byText[i] ? arg.text : null;
                    }
                }
                if (ref != null) {
                    if (refs == null) {
                        refs = new Object[args.length];
                    }
                    refs[i] = ref;
                }
            }
            return new Shape(codes, refs);
        }
    }

    /** A site's decision: the overload, and whether its variable arity is spread out. */
    private record Pick(Invocable target, boolean spread) {
    }

    /**
     * Per argument: null, a handle (with its class), or text (with the set of
     * probed types it converts to, and for an enum position the text itself).
     * A kept shape holds handle classes weakly: a site lives as long as its
     * own class, and must not keep the classes of arguments alive.
     */
    private static final class Shape {
        static final long NULL = -1;
        static final long HANDLE = -2;

        private final long[] codes;
        /** Per position: null, a text, a class, or (once kept) a weak reference to a class. */
        private final Object[] refs;
        private final int hash;

        Shape(long[] codes, Object[] refs) {
            this.codes = codes;
            this.refs = refs;
            int h = Arrays.hashCode(codes);
            if (refs != null) {
                for (Object r : refs) {
                    h = h * 31 + Objects.hashCode(r);
                }
            }
            this.hash = h;
        }

        private Shape(Shape probe, Object[] refs) {
            this.codes = probe.codes;
            this.refs = refs;
            this.hash = probe.hash;
        }

        Shape kept() {
            if (refs == null) {
                return this;
            }
            Object[] kept = refs.clone();
            for (int i = 0; i < kept.length; i++) {
                if (kept[i] instanceof Class) {
                    kept[i] = new WeakReference<>(kept[i]);
                }
            }
            return new Shape(this, kept);
        }

        private Object ref(int i) {
            Object r = refs == null ? null : refs[i];
            return r instanceof WeakReference<?> weak ? weak.get() : r;
        }

        @Override
        public boolean equals(Object o) {
            if (o == this) {
                return true;
            }
            if (!(o instanceof Shape other)) {
                return false;
            }
            if (other.hash != hash || !Arrays.equals(other.codes, codes)) {
                return false;
            }
            for (int i = 0; i < codes.length; i++) {
                Object mine = ref(i);
                Object theirs = other.ref(i);
                // A collected class matches nothing, not even the entry that held it.
                if (!Objects.equals(mine, theirs) || (mine == null && codes[i] == HANDLE)) {
                    return false;
                }
            }
            return true;
        }

        @Override
        public int hashCode() {
            return hash;
        }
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
                tied.add(c.target());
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
