/* Short class names: import of a class and of a package, a nested class through its
   outer one, an ambiguous name and what settles it, and the refusals. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT'),
    '--enable-native-access=ALL-UNNAMED -XX:-StackTraceInThrowable', 'ENVIRONMENT'
call KesLoadJava jar

call try "KES('new', 'ArrayList')"
call KES 'import', 'java.util.ArrayList'
list = KES('new', 'ArrayList')
call KES 'invoke', list, 'add', 'pear'
say 'a class:' KES('invoke', KES('invoke', list, 'getClass'), 'getName') KES('length', list)
call try "KES('new', 'TreeSet')"
call KES 'import', 'java.util.*'
set = KES('new', 'TreeSet', list)
say 'a package:' KES('invoke', KES('invoke', set, 'getClass'), 'getName') KES('invoke', set, 'first')
say 'a nested class:' KES('invoke', KES('static', 'Map', 'entry', 'k', 'v'), 'getKey')
call KES 'import', 'java.awt.*'
call try "KES('new', 'List')"
call try "KES('import', 'java.awt.Lisst')"
call KES 'import', 'java.awt.List'
type = KES('invoke', KES('invoke', KES('newArray', 'List', 0), 'getClass'), 'getComponentType')
say 'settled by a class import:' KES('invoke', type, 'getName')
call try "KES('import', 'java.util.List')"
exit 0

try:
    signal on syntax name failed
    interpret 'r =' arg(1)
    say arg(1) '-> no error:' r
    return
failed:
    say arg(1) '-> error' rc':' KES('exception', 'message')
    return
