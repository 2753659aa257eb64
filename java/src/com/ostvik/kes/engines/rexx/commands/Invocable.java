package com.ostvik.kes.engines.rexx.commands;

import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

/** A method or constructor that Rexx may call, with what overload choice needs of it. */
final class Invocable {
    final Executable executable;
    final Class<?>[] parameters;
    final boolean varArgs;
    final boolean isStatic;
    final boolean isVoid;
    private final String signature;

    Invocable(Executable executable) {
        this.executable = executable;
        this.parameters = executable.getParameterTypes();
        this.varArgs = executable.isVarArgs();
        this.isStatic = Modifier.isStatic(executable.getModifiers());
        this.isVoid = executable instanceof Method m && m.getReturnType() == void.class;
        String name = executable instanceof Constructor
                ? executable.getDeclaringClass().getSimpleName() : executable.getName();
        StringBuilder b = new StringBuilder(name).append('(');
        for (int i = 0; i < parameters.length; i++) {
            String type = Types.name(parameters[i]);
            if (varArgs && i == parameters.length - 1) {
                type = type.substring(0, type.length() - 2) + "...";
            }
            b.append(i == 0 ? "" : ", ").append(type);
        }
        signature = b.append(')').toString();
    }

    /** The type the argument at {@code index} must convert to, when the variable arity is spread out. */
    Class<?> spreadType(int index) {
        int last = parameters.length - 1;
        return index < last ? parameters[index] : parameters[last].getComponentType();
    }

    /** Whether {@code count} arguments can fit, spread or not. */
    boolean takes(int count) {
        return count == parameters.length || (varArgs && count >= parameters.length - 1);
    }

    Object call(Object target, Object[] values)
            throws InvocationTargetException, IllegalAccessException, InstantiationException {
        if (executable instanceof Method m) {
            return m.invoke(isStatic ? null : target, values);
        }
        return ((Constructor<?>) executable).newInstance(values);
    }

    String signature() {
        return signature;
    }

    @Override
    public String toString() {
        return signature;
    }
}
