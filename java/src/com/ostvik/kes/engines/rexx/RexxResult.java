package com.ostvik.kes.engines.rexx;

import java.util.Collections;
import java.util.Map;
import java.util.Optional;

/** What a run came to: its result, and the variables it was asked for, as they were after its last clause. */
public final class RexxResult {
    private final Optional<String> result;
    private final Map<String, String> variables;

    RexxResult(Optional<String> result, Map<String, String> variables) {
        this.result = result;
        this.variables = Collections.unmodifiableMap(variables);
    }

    /** The Rexx result; empty when the program returned none. */
    public Optional<String> result() {
        return result;
    }

    /**
     * The value of a variable asked for, by its name as Rexx spells it
     * ({@code LIST.1} for {@code list.1}); null when the program never set it.
     */
    public String variable(String name) {
        return variables.get(RexxOptions.variableName(name));
    }

    /** Every variable asked for, in the order asked, by its name as Rexx spells it; null values for those never set. */
    public Map<String, String> variables() {
        return variables;
    }
}
