package com.ostvik.kes.engines.rexx.script;

import javax.script.CompiledScript;
import javax.script.ScriptContext;
import javax.script.ScriptEngine;
import javax.script.ScriptException;

/**
 * A script parsed once; its evals run from the tokenised image, on any
 * thread. The library holds the image until this object is unreachable.
 */
final class RexxCompiledScript extends CompiledScript {
    private final RexxScriptEngine engine;
    private final RexxScriptEngine.Script script;
    /** What runs: the script as written, or with the engine's prefix when the library could not tokenise it. */
    private final String text;

    RexxCompiledScript(RexxScriptEngine engine, RexxScriptEngine.Script script, String text) {
        this.engine = engine;
        this.script = script;
        this.text = text;
    }

    @Override
    public Object eval(ScriptContext context) throws ScriptException {
        return engine.evalCompiled(script, text, context);
    }

    @Override
    public ScriptEngine getEngine() {
        return engine;
    }
}
