/* Every KES command on its main path, from a Rexx program that created the VM. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
/* JDK 22 and later warn on every native load unless native access is granted. */
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT') '--enable-native-access=ALL-UNNAMED', 'ENVIRONMENT'
call KesLoadJava jar':'left(jar, lastpos('/', jar))'tests/commands-fixtures'

list = KES('new', 'java.util.ArrayList')
say 'a handle:' (left(list, 4) = 'kes:') (substr(list, lastpos(':', list) + 1))
call t "KES('invoke', list, 'add', 'hello')"
call t "KES('INVOKE', list, 'add', 0, 'first')"
call t "KES('invoke', list, 'size')"
call t "KES('invoke', list, 'get', 1)"
call t "KES('static', 'java.lang.Math', 'max', 3, 7)"
call t "KES('static', 'Math', 'min', '1e3', '-0')"
call t "KES('get', 'java.lang.Integer', 'MAX_VALUE')"
call t "KES('set', 'kestest.Sample', 'counter', 5)"
call t "KES('get', 'kestest.Sample', 'counter')"
sample = KES('new', 'kestest.Sample', 'named')
call t "KES('get', sample, 'label')"
call t "KES('set', sample, 'size', '1e3')"
call t "KES('invoke', sample, 'describe')"
call t "KES('invoke', KES('new', 'java.lang.StringBuilder', 'abc'), 'reverse') \== ''"
call t "KES('static', 'String', 'format', '%05d|%s', KES('box', 'int', 42), KES('box', 'java.time.DayOfWeek', 'friday'))"
grid = KES('newArray', 'long', 2, 3)
call t "KES('length', grid) KES('length', KES('item', grid, 1)) KES('item', KES('item', grid, 1), 2)"
words = KES('array', 'String', 'pear', 'fig', 'apple')
call KES 'static', 'java.util.Arrays', 'sort', words
call t "KES('item', words, 0) KES('item', words, 1) KES('item', words, 2)"
call t "KES('setItem', words, 0, 'banana')"
call t "KES('item', words, 0)"
map = KES('new', 'java.util.TreeMap')
call t "KES('setItem', map, 'b', 2)"
call t "KES('setItem', map, 'a', .null)"
call t "KES('length', map) KES('item', map, 'b') KES('item', map, 'a') KES('wasNull')"
call t "KES('item', KES('invoke', map, 'keySet'), 0)"
call t "KES('length', 'hello') KES('item', 'hello', 4)"
call t "KES('invoke', map, 'isEmpty') KES('invoke', map, 'containsKey', 'b')"
call t "KES('static', 'kestest.Sample', 'empty') KES('wasNull')"
call t "KES('static', 'kestest.Sample', 'nullString') KES('wasNull')"
call t "KES('static', 'kestest.Sample', 'nothing') KES('wasNull')"
call t "KES('handles')"
call t "KES('release', list, sample)"
call t "KES('handles')"
call t "KES('releaseAll')"
call t "KES('handles')"
call t "KES('exception')"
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
    return 'error' rc':' KES('exception')
