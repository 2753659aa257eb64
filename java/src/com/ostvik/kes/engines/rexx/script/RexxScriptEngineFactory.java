package com.ostvik.kes.engines.rexx.script;

import java.util.List;

import javax.script.ScriptEngine;
import javax.script.ScriptEngineFactory;

/**
 * Makes Rexx engines for {@code javax.script}: found by
 * {@code new ScriptEngineManager().getEngineByName("rexx")}, by the
 * extensions "rexx" and "rex", and by the MIME types below, from the jar
 * on the class path. The library is loaded when the first engine is made.
 */
public final class RexxScriptEngineFactory implements ScriptEngineFactory {
    static final String ENGINE_NAME = "Kestrane Rexx";
    static final String LANGUAGE = "Rexx";
    // When the classes do not come from the jar, whose manifest gives it.
    private static final String BUILT_VERSION = "192.20030224";
    private static final List<String> NAMES = List.of("rexx", "Rexx");
    private static final List<String> EXTENSIONS = List.of("rexx", "rex");
    private static final List<String> MIME_TYPES = List.of("application/x-rexx", "text/x-rexx");

    private static volatile String languageVersion;

    public RexxScriptEngineFactory() {
    }

    @Override
    public String getEngineName() {
        return ENGINE_NAME;
    }

    @Override
    public String getEngineVersion() {
        String v = RexxScriptEngineFactory.class.getPackage().getImplementationVersion();
        return v != null ? v : BUILT_VERSION;
    }

    @Override
    public List<String> getExtensions() {
        return EXTENSIONS;
    }

    @Override
    public List<String> getMimeTypes() {
        return MIME_TYPES;
    }

    @Override
    public List<String> getNames() {
        return NAMES;
    }

    @Override
    public String getLanguageName() {
        return LANGUAGE;
    }

    /**
     * Regina's version, "3.6", as its PARSE VERSION gives it; asking loads
     * the library.
     */
    @Override
    public String getLanguageVersion() {
        String v = languageVersion;
        if (v == null) {
            v = RexxScriptEngine.reginaVersion();
            languageVersion = v;
        }
        return v;
    }

    /**
     * The values {@link ScriptEngine} names, and "THREADING": "MULTITHREADED",
     * since every eval has its own interpreter and evals run at once on any
     * threads; not "THREAD-ISOLATED", because the variables named in the
     * engine's bindings are written back into them, where other threads see
     * them.
     */
    @Override
    public Object getParameter(String key) {
        return switch (key) {
            case ScriptEngine.ENGINE -> getEngineName();
            case ScriptEngine.ENGINE_VERSION -> getEngineVersion();
            case ScriptEngine.NAME -> NAMES.get(0);
            case ScriptEngine.LANGUAGE -> getLanguageName();
            case ScriptEngine.LANGUAGE_VERSION -> getLanguageVersion();
            case "THREADING" -> "MULTITHREADED";
            default -> null;
        };
    }

    /** {@code KES('invoke', obj, 'm', a, b)}: the command set's call of a method on a handle. */
    @Override
    public String getMethodCallSyntax(String obj, String m, String... args) {
        StringBuilder call = new StringBuilder("KES('invoke', ").append(obj).append(", ").append(quote(m));
        for (String a : args) {
            call.append(", ").append(a);
        }
        return call.append(')').toString();
    }

    @Override
    public String getOutputStatement(String toDisplay) {
        return "say " + quote(toDisplay);
    }

    /** The statements, one a line. */
    @Override
    public String getProgram(String... statements) {
        StringBuilder program = new StringBuilder();
        for (String s : statements) {
            program.append(s).append('\n');
        }
        return program.toString();
    }

    @Override
    public ScriptEngine getScriptEngine() {
        return new RexxScriptEngine(this);
    }

    private static String quote(String text) {
        return "'" + text.replace("'", "''") + "'";
    }
}
