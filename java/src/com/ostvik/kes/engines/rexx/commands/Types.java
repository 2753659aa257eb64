package com.ostvik.kes.engines.rexx.commands;

import java.util.Map;
import java.util.Objects;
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

    /** A class or interface by name (no primitives), or null. */
    Class<?> classNamed(String name) {
        if (name.isEmpty()) {
            return null;
        }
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
            return Class.forName(name, true, loader);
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
