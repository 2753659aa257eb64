/* Every refusal of the command set and Java exceptions from the code it runs: each
   fails the call with error 40, the VM prints it once, and KES('exception') reads
   it back. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
/* JDK 22 and later warn on every native load unless native access is granted. Stack
   traces name JDK frames and line numbers that differ between JDKs; the printed
   exception line is what this test checks. */
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT'),
    '--enable-native-access=ALL-UNNAMED -XX:-StackTraceInThrowable', 'ENVIRONMENT'
call KesLoadJava jar':'left(jar, lastpos('/', jar))'tests/commands-fixtures'

say 'before any failure: [' || KES('exception') || ']'
call t "KES()"
call t "KES('bogus')"
call t "KES('invoke', 'x')"
call t "KES('releaseAll', 1)"
call t "KES('new', 'java.util.ArrayLis')"
call t "KES('new', 'java.util.List')"
call t "KES('new', 'java.lang.Math')"
call t "KES('invoke', 'abc', 'sise')"
call t "KES('invoke', .null, 'size')"
call t "KES('static', 'java.lang.String', 'length')"
call t "KES('static', 'java.lang.Math', 'max', 1, 2, 3)"
call t "KES('get', 'java.lang.Integer', 'MAX')"
call t "KES('get', 'kestest.Sample', 'label')"
call t "KES('set', 'java.lang.Integer', 'MAX_VALUE', 1)"
call t "KES('set', 'kestest.Sample', 'counter', 'many')"
call t "KES('invoke', 'kes:424242', 'size')"
call t "KES('box', 'integer', 1)"
call t "KES('box', 'int', 1.5)"
call t "KES('newArray', 'int', 'two')"
call t "KES('length', KES('new', 'java.lang.Object'))"
call t "KES('item', 'abc', 'first')"
call t "KES('exception', 'all')"
say '-- Java exceptions'
call t "KES('static', 'java.lang.Integer', 'parseInt', 'x')"
call t "KES('static', 'kestest.Sample', 'fail', 'disk full')"
call t "KES('item', KES('array', 'int', 1), 1)"
call t "KES('invoke', 'kes:12x:java.lang.String', 'length')"
call t "KES('invoke', 'kes:' || copies(9, 19), 'length')"
call t "KES(copies('w', 1000))"
call t "KES('new', 'java.lang.StringBuilder(String)', .null)"
say 'class:' KES('exception', 'class')
say 'message: [' || KES('exception', 'message') || ']'
e = KES('exception', 'object')
say 'object:' KES('invoke', KES('invoke', e, 'getClass'), 'getSimpleName')
say 'a success keeps it:' KES('static', 'Math', 'abs', -1) KES('exception', 'class')
say 'clear: [' || KES('exception', 'clear') || '] [' || KES('exception') || ']'
exit 0

t:
    parse arg expression
    signal on syntax name failed
    interpret 'r =' expression
    say expression '-> no error:' r
    return
failed:
    say expression '-> error' rc':' KES('exception')
    return
