/* Overload choice: the most specific fitting candidate, text before parsed values,
   a signature to pick one outright, varargs spread or passed as an array, and the
   refusals that name the candidates. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
/* JDK 22 and later warn on every native load unless native access is granted. */
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT') '--enable-native-access=ALL-UNNAMED', 'ENVIRONMENT'
call KesLoadJava jar':'left(jar, lastpos('/', jar))'tests/commands-fixtures'

call t "KES('static', 'java.lang.Math', 'max', 3, 7)"
call t "KES('static', 'java.lang.Math', 'max', 3.5, 7)"
call t "KES('static', 'java.lang.Math', 'abs', '-3.14159265358979')"
call t "KES('static', 'kestest.Sample', 'width', 5)"
call t "KES('static', 'kestest.Sample', 'width', 0.5)"
call t "KES('static', 'kestest.Sample', 'width', 0.1234567891)"
call t "KES('static', 'kestest.Sample', 'rank', 5)"
call t "KES('static', 'kestest.Sample', 'rank(long)', 5)"
call t "KES('static', 'kestest.Sample', 'pick', 'true')"
call t "KES('static', 'kestest.Sample', 'pick', 2)"
call t "KES('invoke', 'a5', 'indexOf', 5)"
call t "KES('static', 'java.lang.Character', 'isDigit', 5)"
call t "KES('new', 'java.math.BigDecimal', '0.1')"
list = KES('new', 'java.util.ArrayList')
call KES 'invoke', list, 'add', 'x'
call KES 'invoke', list, 'add', 0
call t "KES('invoke', list, 'remove', 0)"
call t "KES('invoke', list, 'remove(int)', 0)"
call t "KES('invoke', list, 'size')"
say '-- varargs'
call t "KES('static', 'String', 'format', '%s-%s', 'a', 'b')"
call t "KES('static', 'String', 'format', 'no arguments')"
call t "KES('static', 'String', 'join', '-', 'a', 'b', 'c')"
call t "KES('static', 'String', 'join', '+', KES('array', 'String', 'x', 'y'))"
call t "KES('static', 'kestest.Sample', 'sum', 1, 2, 3)"
call t "KES('static', 'kestest.Sample', 'sum')"
call t "KES('static', 'kestest.Sample', 'sum', KES('array', 'int', 4, 5))"
call t "KES('static', 'kestest.Sample', 'spread')"
call t "KES('static', 'kestest.Sample', 'spread', 'a', 'b')"
call t "KES('length', KES('static', 'java.util.List', 'of', 1, 2, 3))"
say '-- refused'
call t "KES('static', 'kestest.Sample', 'pick', 1)"
call t "KES('static', 'java.util.Objects', 'requireNonNull', 'x', .null)"
call t "KES('static', 'java.lang.Math', 'max', 1)"
call t "KES('static', 'java.lang.Math', 'max', 'a', 7)"
call t "KES('static', 'kestest.Sample', 'sum', 1, 'x')"
call t "KES('invoke', 'text', 'substring(long)', 1)"
exit 0

t:
    parse arg expression
    say expression '->' try(expression)
    return

try:
    signal on syntax name failed
    interpret 'r =' arg(1)
    return '['r']'
failed:
    return 'error' rc':' KES('exception', 'message')
