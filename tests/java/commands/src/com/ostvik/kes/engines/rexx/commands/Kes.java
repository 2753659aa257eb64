package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertThrows;

/** A command set under test, called the way the gateway calls it. */
final class Kes {
    final CommandSet set;

    Kes() {
        this(new CommandSet());
    }

    Kes(CommandSet set) {
        this.set = set;
    }

    String call(String... args) throws Exception {
        return set.handle(args);
    }

    /** A call that must succeed, from where no checked exception may be thrown. */
    String callQuietly(String... args) {
        try {
            return set.handle(args);
        } catch (Exception e) {
            throw new AssertionError(e);
        }
    }

    /** The message of the KesException that the call must throw. */
    String refusal(String... args) {
        return assertThrows(KesException.class, () -> set.handle(args)).getMessage();
    }

    String toRexx(Object value) {
        return set.toRexx(value);
    }

    Object object(String handle) throws KesException {
        return set.toJava(handle);
    }
}
