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

    RexxCompiledScript(RexxScriptEngine engine, RexxScriptEngine.Script script) {
        this.engine = engine;
        this.script = script;
    }

    @Override
    public Object eval(ScriptContext context) throws ScriptException {
        return engine.evalCompiled(script, context);
    }

    @Override
    public ScriptEngine getEngine() {
        return engine;
    }
}
