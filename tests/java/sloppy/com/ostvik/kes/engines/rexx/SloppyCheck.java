package com.ostvik.kes.engines.rexx;

import java.util.function.Supplier;

/**
 * Bad input that only a loosely declared Java half can send: each case must
 * end in a Java exception with a clear message, and the VM must go on.
 * Exits 1 on the first case that does not.
 */
public final class SloppyCheck {
    /** The loose half with a javaCallKES, so only the argument array is wrong. */
    static final class WithCall extends RexxAndJava {
        public String javaCallKES(String[] args) {
            return "called" + args.length;
        }
    }

    private static int failures;

    private SloppyCheck() {
    }

    public static void main(String[] args) {
        WithCall good = new WithCall();
        good.jniRegisterKES();
        same("called1", good.jniRexxStart("return KES(arg(1))", new Object[] {"a"}));

        refused("element 1 an Integer", IllegalArgumentException.class, "argument 1 is not a String",
            () -> good.jniRexxStart("return 1", new Object[] {"a", 42}));
        refused("element 0 a StringBuilder", IllegalArgumentException.class, "argument 0 is not a String",
            () -> good.jniRexxStart("return 1", new Object[] {new StringBuilder("a")}));
        refused("last of many not a String", IllegalArgumentException.class, "argument 5000 is not a String",
            () -> good.jniRexxStart("return 1", manyThenObject(5000)));
        refused("the API's run, element not a String", IllegalArgumentException.class, "not a String",
            () -> good.jniRexxRun("return 1", new Object[] {null, new Object()}, new int[2]));
        same("called2", good.jniRexxStart("return KES(, arg(2))", new Object[] {null, "b"}));

        RexxAndJava noCall = new RexxAndJava();
        noCall.jniRegisterKES();
        refused("target class without javaCallKES", IllegalArgumentException.class, "javaCallKES",
            () -> noCall.jniRexxStart("return 1", null));
        refused("the API's run, target without javaCallKES", IllegalArgumentException.class, "javaCallKES",
            () -> noCall.jniRexxRun("return 1", new Object[0], new int[2]));
        same("called0", good.jniRexxStart("return KES()", null));

        refused("jniInitialize4Rexx on a target without javaCallKES", IllegalArgumentException.class,
            "javaCallKES", () -> Integer.toString(noCall.jniInitialize4Rexx()));
        same("called0", good.jniRexxStart("return KES()", null));

        System.out.println(failures == 0 ? "all cases passed" : failures + " case(s) failed");
        System.exit(failures == 0 ? 0 : 1);
    }

    private static Object[] manyThenObject(int n) {
        Object[] a = new Object[n + 1];
        for (int i = 0; i < n; i++) {
            a[i] = "x" + i;
        }
        a[n] = Integer.valueOf(n);
        return a;
    }

    private static void same(String expected, String actual) {
        if (!expected.equals(actual)) {
            failures++;
            System.out.println("FAIL: expected " + expected + ", got " + actual);
        }
    }

    private static void refused(String what, Class<? extends Throwable> type, String text, Supplier<String> call) {
        try {
            String r = call.get();
            failures++;
            System.out.println("FAIL " + what + ": no exception, answered " + r);
        } catch (Throwable t) {
            if (!type.isInstance(t) || t.getMessage() == null || !t.getMessage().contains(text)) {
                failures++;
                System.out.println("FAIL " + what + ": " + t);
            } else {
                System.out.println("ok   " + what + ": " + t.getMessage());
            }
        }
    }
}
