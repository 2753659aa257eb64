/* Quiet failures on request: the VM prints the exception of a failed KES unless the
   thread turned that off with describe; KES('exception') reads the failure either
   way. With an argument (KESTRANE_DESCRIBE's value) the program sets the variable
   before the VM starts, which sets the process's default. */
parse arg process
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT'),
    '--enable-native-access=ALL-UNNAMED -XX:-StackTraceInThrowable', 'ENVIRONMENT'
if process \== '' then call value 'KESTRANE_DESCRIBE', process, 'ENVIRONMENT'
call KesLoadJava jar

say 'at start:' KES('describe')
call fail 'first'
say 'turned off, was:' KES('describe', 0) 'now:' KES('describe')
call fail 'second'
call fail 'third'
say 'turned on, was:' KES('describe', 'true') 'now:' KES('describe')
call fail 'fourth'
call fail 'describe', "KES('describe', 'loud')"
say 'still:' KES('describe')
exit 0

fail:
    parse arg what, expression
    if expression == '' then expression = "KES('static', 'Integer', 'parseInt', '"what"')"
    signal on syntax name failed
    interpret 'r =' expression
    say what 'did not fail'
    return
failed:
    say what 'failed with' rc':' KES('exception')
    return
