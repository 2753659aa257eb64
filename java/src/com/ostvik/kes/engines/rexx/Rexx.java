package com.ostvik.kes.engines.rexx;

import java.util.Objects;
import java.util.Optional;

/**
 * Runs Rexx source text in this process.
 *
 * <pre>
 *   Rexx rexx = Rexx.withHandler(args -> "Hello, " + args[0]);
 *   String r = rexx.run("return KES('world')");      // "Hello, world"
 * </pre>
 *
 * The script's {@code KES(...)} calls go to the handler, on the thread that
 * called {@code run}. One {@code Rexx} may be used from many threads at
 * once, provided its handler is thread-safe; every run has its own
 * interpreter state.
 */
public final class Rexx {
    private final RexxAndJava bridge;

    private Rexx(RexxAndJava bridge) {
        this.bridge = bridge;
    }

    /** Scripts' KES calls use the built-in command set. */
    public static Rexx create() {
        return new Rexx(new RexxAndJava());
    }

    /** Scripts' KES calls go to {@code handler}. */
    public static Rexx withHandler(KesHandler handler) {
        return new Rexx(new RexxAndJava(Objects.requireNonNull(handler, "handler")));
    }

    public KesHandler handler() {
        return bridge.handler();
    }

    /**
     * Runs {@code source} with {@code args} (a null element is an omitted
     * argument) and answers the Rexx result, or null when the script
     * returned none.
     *
     * @throws RexxException when the run failed with a Rexx error
     */
    public String run(String source, String... args) {
        return call(source, args).orElse(null);
    }

    /** As {@link #run}, with "returned nothing" as an empty Optional. */
    public Optional<String> call(String source, String... args) {
        Objects.requireNonNull(source, "source");
        int[] status = new int[2];
        String result = bridge.jniRexxRun(source, args == null ? new String[0] : args, status);
        if (status[0] != 0) {
            throw new RexxException(status[0], describe(status[0]));
        }
        return status[1] == 1 ? Optional.of(result) : Optional.empty();
    }

    private String describe(int returnCode) {
        if (returnCode > 0) {
            return "the interpreter could not start the run (return code " + returnCode + ")";
        }
        int number = -returnCode;
        String text = null;
        if (number < 100) {
            int[] status = new int[2];
            text = bridge.jniRexxRun("return errortext(arg(1))", new String[] {Integer.toString(number)}, status);
            if (status[0] != 0) {
                text = null;
            }
        }
        return "Rexx error " + number + (text == null || text.isEmpty() ? "" : ": " + text);
    }
}
