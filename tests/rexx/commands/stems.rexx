/* Stems to and from Java in bulk: toStem of arrays of several element types, lists,
   sets, maps (keys and values apart), iterators and streams; fromStem into arrays and
   collections; a procedure's own stem; and the errors. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT'),
    '--enable-native-access=ALL-UNNAMED -XX:-StackTraceInThrowable', 'ENVIRONMENT'
call KesLoadJava jar
call KES 'describe', 0
call KES 'import', 'java.util.*'

say '-- toStem'
list = KES('new', 'ArrayList')
do w = 1 to words('pear fig apple')
    call KES 'invoke', list, 'add', word('pear fig apple', w)
end
call KES 'invoke', list, 'add', 'bé'
call show "list", list
call KES 'toStem', KES('array', 'String', 'a' || '00'x || 'é'), 'nul.'
say 'a NUL byte and UTF-8 go through:' c2x(nul.1)
call show "String[]", KES('array', 'String', 'x', '', 'z')
call show "int[]", KES('array', 'int', 3, -1, 2147483647)
call show "double[]", KES('array', 'double', 2.5, '-0', 1e300)
call show "boolean[]", KES('array', 'boolean', 1, 0)
call show "char[]", KES('invoke', 'hey', 'toCharArray')
call show "Object[] with null", KES('array', 'Object', 'text', .null, KES('box', 'long', 7))
call show "TreeSet", KES('new', 'TreeSet', list)
call show "iterator", KES('invoke', list, 'iterator')
call show "stream", KES('invoke', KES('invoke', list, 'stream'), 'sorted')
call show "IntStream", KES('static', 'java.util.stream.IntStream', 'rangeClosed', 1, 4)
call show "empty list", KES('new', 'ArrayList')
map = KES('new', 'TreeMap')
call KES 'invoke', map, 'put', 'b', 2
call KES 'invoke', map, 'put', 'a', 1
call KES 'invoke', map, 'put', 'c', .null
n = KES('toStem', map, 'k.', 'v.')
say 'TreeMap:' n '->' k.0 k.1 k.2 k.3 '/' v.0 v.1 v.2 '['v.3']'
drop k.
call KES 'toStem', map, 'k'
say 'keys only, stem without its dot:' k.0 k.1 k.2 k.3
e = KES('toStem', KES('array', 'Object', KES('new', 'StringBuilder', 'sb')), 'o.')
say 'objects come as handles:' o.0 KES('invoke', o.1, 'toString')
say 'in a procedure:' inProcedure(list) symbol('P.0')

say '-- fromStem'
s.0 = 3; s.1 = 'b'; s.2 = 'a'; s.3 = 'b'
call from "", "s."
call from "'int'", "i.", 'i.0 = 3; i.1 = 10; i.2 = " 7 "; i.3 = -2'
call from "'int[]'", "i"
call from "'double[]'", "i."
call from "'java.util.ArrayList'", "s."
call from "'List'", "s."
call from "'Set'", "s."
call from "'TreeSet'", "s."
call from "'Deque'", "s."
z.0 = 0
call from "'Set'", "z."
h.0 = 2; h.1 = KES('new', 'StringBuilder', 'held'); h.2 = .null
a = KES('fromStem', 'h.', 'Object')
say 'handles and .NULL:' KES('invoke', KES('item', a, 0), 'toString') '['KES('item', a, 1)']' KES('wasNull')
big.0 = 3000
do i = 1 to 3000; big.i = i * i; end
a = KES('fromStem', 'big.', 'long')
say 'a stem past one pool chunk:' KES('length', a) KES('item', a, 2999)
call KES 'toStem', a, 'back.'
say 'and back:' back.0 back.1024 back.1025 back.3000
nul.0 = 1
say 'and back from Rexx:' c2x(KES('item', KES('fromStem', 'nul.'), 0))

say '-- errors'
call try "KES('toStem', list, 'a b')"
call try "KES('toStem', list, '1x.')"
call try "KES('toStem', list, '.')"
call try "KES('toStem', list, 'ok.', 'values.')"
call try "KES('toStem', KES('new', 'StringBuilder'), 'x.')"
call try "KES('toStem', .null, 'x.')"
drop m.
call try "KES('fromStem', 'm.')"
m.0 = 'many'
call try "KES('fromStem', 'm.')"
m.0 = 2.5
call try "KES('fromStem', 'm.')"
m.0 = 3; m.1 = 1; m.3 = 3
call try "KES('fromStem', 'm.')"
m.2 = 'two'
call try "KES('fromStem', 'm.', 'int')"
call try "KES('fromStem', 'm.', 'AbstractList')"
call try "KES('fromStem', 'm.', 'Nothing')"
exit 0

show:
    parse arg what, object
    drop x.
    n = KES('toStem', object, 'x.')
    line = what':' n '->' x.0
    do i = 1 to x.0
        line = line '['x.i']'
    end
    say line
    return

from:
    parse arg type, stem, setup
    interpret setup
    if type == '' then a = KES('fromStem', stem)
    else interpret 'a = KES(''fromStem'', stem,' type')'
    call KES 'toStem', a, 'r.'
    line = 'fromStem' stem type '->' KES('invoke', KES('invoke', a, 'getClass'), 'getSimpleName') r.0 ':'
    do i = 1 to r.0
        line = line r.i
    end
    say line
    return

inProcedure: procedure
    parse arg list
    call KES 'toStem', list, 'p.'
    return p.0 p.1

try:
    signal on syntax name failed
    interpret 'r =' arg(1)
    say arg(1) '-> no error:' r
    return
failed:
    say arg(1) '-> error' rc':' KES('exception', 'message')
    return
