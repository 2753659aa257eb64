package com.ostvik.kes.engines.rexx.commands;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;

/**
 * Resolves the class names a Rexx program writes. Besides Java's binary names
 * it takes what a Java programmer would write in source: {@code Math} for
 * {@code java.lang.Math}, {@code java.util.Map.Entry} for a nested class,
 * {@code int[]} for an array type, and, where a type is asked for, the
 * primitive names.
 */
final class Types {
    private static final Map<String, Class<?>> PRIMITIVES = Map.of(
            "boolean", boolean.class, "byte", byte.class, "char", char.class, "short", short.class,
            "int", int.class, "long", long.class, "float", float.class, "double", double.class,
            "void", void.class);

    /** Lookups by name cost a class-loader search each; a Rexx loop repeats the same few. */
    private final ConcurrentHashMap<Key, Class<?>> cache = new ConcurrentHashMap<>();

    /** A loader and a name; loaders compare by identity, as they do not override equals. */
    private record Key(ClassLoader loader, String name) {
    }

    /** What the calling thread imported; names resolve differently on each thread. */
    private final ThreadLocal<Imports> imports = ThreadLocal.withInitial(Imports::new);

    /** A class, array or primitive type by name, or null when there is none. */
    Class<?> type(String name) {
        String trimmed = name.trim();
        Class<?> primitive = PRIMITIVES.get(trimmed);
        if (primitive != null) {
            return primitive;
        }
        if (trimmed.endsWith("[]") || trimmed.endsWith("...")) {
            String component = trimmed.substring(0, trimmed.length() - (trimmed.endsWith("[]") ? 2 : 3));
            Class<?> c = type(component);
            return c == null || c == void.class ? null : java.lang.reflect.Array.newInstance(c, 0).getClass();
        }
        return classNamed(trimmed);
    }

    /** A class or interface by name (no primitives), or null, also when the name is ambiguous. */
    Class<?> classNamed(String name) {
        if (name.isEmpty()) {
            return null;
        }
        Imports mine = imports.get();
        if (!mine.isEmpty()) {
            return mine.resolve(name, this);
        }
        return plain(name);
    }

    /** A class by its name as written, or by a simple name in java.lang, with nothing imported. */
    private Class<?> plain(String name) {
        ClassLoader loader = loader();
        Key key = new Key(loader, name);
        Class<?> cached = cache.get(key);
        if (cached != null) {
            return cached;
        }
        Class<?> found = search(name, loader);
        if (found != null) {
            cache.put(key, found);
        }
        return found;
    }

    /**
     * Imports {@code name} for the calling thread: a class, which its simple
     * name then stands for, or {@code package.*} (also {@code Outer.*} for
     * nested classes), whose classes are then found by their simple names.
     * Answers null, or why the import is refused.
     */
    String importName(String name) {
        String n = name.trim();
        boolean onDemand = n.endsWith(".*");
        String target = onDemand ? n.substring(0, n.length() - 2) : n;
        if (!QUALIFIED.matcher(target).matches()) {
            return "'" + name + "' is not a class or package name";
        }
        Imports mine = imports.get();
        if (onDemand) {
            mine.packages.add(target);
            mine.resolved.clear();
            return null;
        }
        Class<?> type = plain(target);
        if (type == null) {
            return "no class '" + target + "'";
        }
        Class<?> before = mine.single.get(type.getSimpleName());
        if (before != null && before != type) {
            return name(type) + " clashes with " + name(before) + ", imported before";
        }
        mine.single.put(type.getSimpleName(), type);
        mine.resolved.clear();
        return null;
    }

    /** The calling thread's imports, for {@link #share}. */
    Object imports() {
        return imports.get();
    }

    /**
     * Makes another thread's imports the calling thread's own, for a thread
     * that works for it while it waits (a callback's helper), so that names
     * resolve there as they would on the waiting thread.
     */
    void share(Object theirs) {
        imports.set((Imports) theirs);
    }

    /**
     * The classes a simple name could stand for on the calling thread, in
     * the order their packages were imported; two or more make the name
     * ambiguous, as Java's on-demand imports do.
     */
    List<Class<?>> candidates(String name) {
        return imports.get().onDemand(name.trim(), this);
    }

    private static final java.util.regex.Pattern QUALIFIED =
            java.util.regex.Pattern.compile("\\p{javaJavaIdentifierStart}\\p{javaJavaIdentifierPart}*"
                    + "(\\.\\p{javaJavaIdentifierStart}\\p{javaJavaIdentifierPart}*)*");

    /**
     * One thread's imports, in Java's order of precedence: a class imported
     * by name shadows everything; a name as written (a class in the default
     * package) comes next; then the packages imported on demand, java.lang
     * among them, of which exactly one may have the name. A dotted name
     * whose first part is found this way reaches a nested class:
     * {@code Map.Entry} after {@code java.util.*}.
     */
    private static final class Imports {
        private static final Object MISSING = new Object();

        final Map<String, Class<?>> single = new HashMap<>();
        final Set<String> packages = new LinkedHashSet<>();
        /** Names resolved since the imports last changed: a Class, or MISSING for none or ambiguous. */
        final Map<String, Object> resolved = new HashMap<>();

        boolean isEmpty() {
            return single.isEmpty() && packages.isEmpty();
        }

        Class<?> resolve(String name, Types types) {
            Object known = resolved.get(name);
            if (known == null) {
                Class<?> found = find(name, types);
                known = found == null ? MISSING : found;
                resolved.put(name, known);
            }
            return known == MISSING ? null : (Class<?>) known;
        }

        private Class<?> find(String name, Types types) {
            int dot = name.indexOf('.');
            String first = dot < 0 ? name : name.substring(0, dot);
            Class<?> outer = single.get(first);
            if (outer == null) {
                Class<?> asWritten = dot < 0 ? load(name, loader()) : types.plain(name);
                if (asWritten != null) {
                    return asWritten;
                }
                List<Class<?>> found = onDemand(first, types);
                if (found.size() != 1) {
                    return null;
                }
                outer = found.get(0);
            }
            return dot < 0 ? outer : load(outer.getName() + '$' + name.substring(dot + 1).replace('.', '$'), loader());
        }

        List<Class<?>> onDemand(String simple, Types types) {
            List<Class<?>> found = new ArrayList<>();
            if (simple.indexOf('.') >= 0) {
                return found;
            }
            Class<?> lang = load("java.lang." + simple, loader());
            if (lang != null) {
                found.add(lang);
            }
            for (String p : packages) {
                Class<?> c = search(p + "." + simple, loader());
                if (c != null && !found.contains(c)) {
                    found.add(c);
                }
            }
            return found;
        }
    }

    private static Class<?> search(String name, ClassLoader loader) {
        Class<?> c = load(name, loader);
        // Nested classes as written in source: turn dots into '$' from the right.
        String binary = name;
        for (int dot = binary.lastIndexOf('.'); c == null && dot > 0; dot = binary.lastIndexOf('.', dot - 1)) {
            binary = binary.substring(0, dot) + '$' + binary.substring(dot + 1);
            c = load(binary, loader);
        }
        if (c == null && name.indexOf('.') < 0) {
            c = load("java.lang." + name, loader);
        }
        return c;
    }

    private static Class<?> load(String name, ClassLoader loader) {
        try {
            // Not initialised: naming a class runs none of its code, so a run
            // policy judges it before anything in it runs. Using it initialises it.
            return Class.forName(name, false, loader);
        } catch (ClassNotFoundException | NoClassDefFoundError e) {
            return null;
        }
    }

    private static ClassLoader loader() {
        ClassLoader context = Thread.currentThread().getContextClassLoader();
        return context != null ? context : Types.class.getClassLoader();
    }

    /** Source-style name of a type, for messages and signatures. */
    static String name(Class<?> type) {
        return type.getTypeName();
    }

    /** Whether a type written in a signature, such as {@code String} or {@code java.util.List}, denotes {@code type}. */
    static boolean denotes(String written, Class<?> type) {
        String w = written.trim().replace("...", "[]");
        return w.equals(type.getTypeName()) || w.equals(type.getSimpleName())
                || Objects.equals(w, type.getCanonicalName());
    }
}
