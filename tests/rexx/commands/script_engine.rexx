/* The javax.script engine from a Rexx program that created the VM: Java
   code that the program calls runs Rexx through the engine, each run nested
   on this thread with an interpreter of its own. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
/* JDK 22 and later warn on every native load unless native access is granted. */
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT') '--enable-native-access=ALL-UNNAMED', 'ENVIRONMENT'
call KesLoadJava jar

engine = KES('invoke', KES('new', 'javax.script.ScriptEngineManager'), 'getEngineByName', 'rexx')
say 'found:' KES('invoke', KES('invoke', engine, 'getFactory'), 'getLanguageName')
n = 'outer'
call KES 'invoke', engine, 'put', 'n', 6
say 'eval:' KES('invoke', engine, 'eval', 'n = n * 7; return n') KES('invoke', engine, 'get', 'n') n

routines = 'exit 1' || '0a'x || 'twice: procedure; return arg(1) * 2'
compiled = KES('invoke', engine, 'compile', routines)
say 'compiled:' KES('invoke', compiled, 'eval')
say 'invoked:' KES('invoke', engine, 'invokeFunction', 'twice', KES('array', 'Object', 21))

say 'again:' KES('invoke', engine, 'eval', 'return "still" "here"')
