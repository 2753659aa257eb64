package com.ostvik.kes.engines.rexx;

/**
 * Entry point of the Rexx-first road: a Rexx program's {@code KesLoadJava()}
 * creates the VM and calls {@link #createInterface4Rexx()}, which binds one
 * {@link RexxAndJava} as the target of every later {@code KES} call.
 */
public final class Java4Rexx {
    private Java4Rexx() {
    }

    /** Binds the gateway's target for the Rexx program that created the VM. */
    public static void createInterface4Rexx() {
        new RexxAndJava(defaultHandler()).jniInitialize4Rexx();
    }

    /**
     * The handler of a VM created from Rexx: the class named by the system
     * property {@code kestrane.handler} or the environment variable
     * {@code KESTRANE_HANDLER} (a public {@link KesHandler} with a public
     * no-argument constructor), else the built-in command set.
     */
    static KesHandler defaultHandler() {
        String name = System.getProperty("kestrane.handler");
        if (name == null || name.isEmpty()) {
            name = System.getenv("KESTRANE_HANDLER");
        }
        if (name == null || name.isEmpty()) {
            return RexxAndJava.builtInHandler();
        }
        try {
            return (KesHandler) Class.forName(name).getDeclaredConstructor().newInstance();
        } catch (ReflectiveOperationException | ClassCastException e) {
            throw new IllegalStateException("cannot use KES handler class '" + name + "': " + e, e);
        }
    }
}
