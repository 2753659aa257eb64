package com.ostvik.kes.engines.rexx.commands;

import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;

/**
 * The public methods, constructors and fields of one class, looked up once
 * per class: a Rexx loop that calls the same method again does no new
 * reflective search, only the argument conversion.
 *
 * <p>A public method declared in a class Rexx cannot reach (the private
 * iterator class of a list, an internal JDK class) is called through the
 * public interface or superclass that declares it.
 */
final class Members {
    private static final ClassValue<Members> TABLES = new ClassValue<>() {
        @Override
        protected Members computeValue(Class<?> type) {
            return new Members(type);
        }
    };

    /** How a call reaches a member, which decides its candidates. */
    enum Use { NEW, INVOKE, STATIC }

    /** Beyond this many call sites a class starts over: member texts come from Rexx and may vary without end. */
    static final int SITES = 256;

    final Class<?> type;
    private final Map<String, List<Invocable>> methods;
    final List<Invocable> constructors;
    private final Map<String, Field> fields;
    private final ConcurrentHashMap<SiteKey, Overloads.Site> sites = new ConcurrentHashMap<>();

    /** A member as the Rexx program wrote it (name, maybe with parameter types), for one arity. */
    private record SiteKey(Use use, String member, int arity) {
    }

    static Members of(Class<?> type) {
        return TABLES.get(type);
    }

    private Members(Class<?> type) {
        this.type = type;
        this.methods = methodTable(type);
        this.constructors = constructorTable(type);
        this.fields = fieldTable(type);
    }

    /** Every method of that name, static and instance, or an empty list. */
    List<Invocable> methods(String name) {
        List<Invocable> found = methods.get(name);
        return found != null ? found : Collections.emptyList();
    }

    /** The call site that {@link #remember} kept for this member text and arity, or null. */
    Overloads.Site site(Use use, String member, int arity) {
        return sites.get(new SiteKey(use, member, arity));
    }

    /**
     * Keeps a site whose candidates were found for this member text and
     * arity; only once they were found without error, so that every check
     * made on the way to them holds for the next call too.
     */
    Overloads.Site remember(Use use, String member, int arity, Overloads.Site site) {
        if (sites.size() >= SITES) {
            sites.clear();
        }
        Overloads.Site known = sites.putIfAbsent(new SiteKey(use, member, arity), site);
        return known != null ? known : site;
    }

    int sites() {
        return sites.size();
    }

    /** The field of that name, or null. */
    Field field(String name) {
        return fields.get(name);
    }

    private static Map<String, List<Invocable>> methodTable(Class<?> type) {
        Map<String, Method> bySignature = new LinkedHashMap<>();
        for (Method m : type.getMethods()) {
            Method usable = usable(m, type);
            if (usable == null) {
                continue;
            }
            String key = m.getName() + Arrays.toString(m.getParameterTypes());
            Method known = bySignature.get(key);
            // A covariant override shows up twice; the bridge is the one to skip.
            if (known == null || (known.isBridge() && !usable.isBridge())) {
                bySignature.put(key, usable);
            }
        }
        Map<String, List<Invocable>> table = new HashMap<>();
        for (Method m : bySignature.values()) {
            table.computeIfAbsent(m.getName(), k -> new ArrayList<>()).add(new Invocable(m));
        }
        table.replaceAll((k, v) -> Collections.unmodifiableList(v));
        return table;
    }

    private static List<Invocable> constructorTable(Class<?> type) {
        List<Invocable> list = new ArrayList<>();
        boolean reachable = reachable(type);
        for (Constructor<?> c : type.getConstructors()) {
            if (reachable || c.trySetAccessible()) {
                list.add(new Invocable(c));
            }
        }
        return Collections.unmodifiableList(list);
    }

    private static Map<String, Field> fieldTable(Class<?> type) {
        Map<String, Field> table = new HashMap<>();
        for (Field f : type.getFields()) {
            if (table.containsKey(f.getName())) {
                continue;
            }
            try {
                // getField applies Java's hiding rules where getFields lists every declaration.
                Field chosen = type.getField(f.getName());
                if (reachable(chosen.getDeclaringClass()) || chosen.trySetAccessible()) {
                    table.put(chosen.getName(), chosen);
                }
            } catch (NoSuchFieldException e) {
                // listed a moment ago; nothing to add
            }
        }
        return table;
    }

    private static Method usable(Method m, Class<?> owner) {
        if (reachable(m.getDeclaringClass())) {
            return m;
        }
        if (!Modifier.isStatic(m.getModifiers())) {
            for (Class<?> s : supertypes(owner)) {
                if (!reachable(s)) {
                    continue;
                }
                try {
                    Method declared = s.getMethod(m.getName(), m.getParameterTypes());
                    if (reachable(declared.getDeclaringClass())) {
                        return declared;
                    }
                } catch (NoSuchMethodException e) {
                    // not declared there; try the next one
                }
            }
        }
        return m.trySetAccessible() ? m : null;
    }

    /** Whether code outside the class's module and package may use its public members. */
    static boolean reachable(Class<?> type) {
        for (Class<?> c = type; c != null; c = c.getDeclaringClass()) {
            if (!Modifier.isPublic(c.getModifiers())) {
                return false;
            }
        }
        return type.getModule().isExported(type.getPackageName());
    }

    private static List<Class<?>> supertypes(Class<?> type) {
        List<Class<?>> order = new ArrayList<>();
        Set<Class<?>> seen = new HashSet<>();
        ArrayDeque<Class<?>> queue = new ArrayDeque<>();
        queue.add(type);
        while (!queue.isEmpty()) {
            Class<?> c = queue.poll();
            if (!seen.add(c)) {
                continue;
            }
            order.add(c);
            if (c.getSuperclass() != null) {
                queue.add(c.getSuperclass());
            }
            queue.addAll(Arrays.asList(c.getInterfaces()));
        }
        return order;
    }
}
