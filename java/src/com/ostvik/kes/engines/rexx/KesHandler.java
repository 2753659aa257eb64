package com.ostvik.kes.engines.rexx;

/**
 * What a Rexx program's {@code KES(...)} call reaches on the Java side.
 *
 * <p>Each element of {@code args} is one Rexx argument, in order: a String
 * (possibly empty) for a present argument, {@code null} for an omitted one.
 * The returned String becomes the Rexx result; {@code null} returns no value
 * (which Rexx reports as error 44 when the call stands in an expression).
 * A thrown exception makes the Rexx call fail with error 40; in a run of
 * {@link Rexx} it is not printed, and becomes the cause of the run's
 * {@link RexxException} if the run then fails.
 */
@FunctionalInterface
public interface KesHandler {
    String handle(String[] args) throws Exception;
}
