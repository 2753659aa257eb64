/* Rexx routines as Java callbacks: a Comparator sorting a list (called while this
   program runs, which keeps its name and its PARSE SOURCE afterwards), a Callable run
   by an executor on 4 threads at once, default and Object methods, arguments and
   results converted, a routine from a file, a routine that fails, one with a syntax
   error (refused cleanly, the VM intact), and the refusals. */
parse source . . me
here = left(me, lastpos('/', me))
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT'),
    '--enable-native-access=ALL-UNNAMED -XX:-StackTraceInThrowable', 'ENVIRONMENT'
/* A routine named by a file is found along REGINA_MACROS, as Regina finds one. */
macros = directory()'/macros'
call value 'REGINA_MACROS', macros, 'ENVIRONMENT'
address system 'mkdir -p "'macros'"'
call lineout macros'/bylength.rexx', '#!/usr/bin/regina'
call lineout macros'/bylength.rexx', 'parse arg method, a, b'
call lineout macros'/bylength.rexx', 'return sign(length(a) - length(b))'
call lineout macros'/bylength.rexx'
call KesLoadJava jar
call KES 'describe', 0
call KES 'import', 'java.util.*'

list = KES('new', 'ArrayList')
fruit = 'pear Fig apple banana kiwi'
do w = 1 to words(fruit)
    call KES 'invoke', list, 'add', word(fruit, w)
end
caseless = "parse arg method, a, b; a = translate(a); b = translate(b);",
           "if a < b then return -1; if a > b then return 1; return 0"
cmp = KES('proxy', 'Comparator', caseless)
call KES 'static', 'Collections', 'sort', list, cmp
say 'sorted by a Rexx Comparator:' KES('invoke', list, 'toString')
parse source . . name
say 'this program keeps its name:' (name == me)
call KES 'static', 'Collections', 'sort', list, KES('invoke', cmp, 'reversed')
say 'its default method reversed():' KES('invoke', list, 'toString')
call KES 'invoke', list, 'sort', KES('proxy', 'Comparator', 'bylength')
say 'a routine from a file:' KES('invoke', list, 'toString')
call KES 'invoke', list, 'sort', KES('proxy', 'Comparator', macros'/bylength.rexx')
say 'the same by its path:' KES('invoke', list, 'toString')
other = KES('proxy', 'Comparator', caseless)
say 'equals:' KES('invoke', cmp, 'equals', cmp) KES('invoke', cmp, 'equals', other),
    ' hashCode is the identity hash:' (KES('invoke', cmp, 'hashCode') = KES('static', 'System', 'identityHashCode', cmp)),
    ' toString:' left(KES('invoke', cmp, 'toString'), 26)

f = KES('proxy', 'java.util.function.Function', "parse arg method, x;",
    "if \arg(2, 'E') then return 'null came as an omitted argument';",
    "return method KES('invoke', x, 'length')")
say 'an object argument as a handle:' KES('invoke', f, 'apply', KES('new', 'StringBuilder', 'four'))
say 'null:' KES('invoke', f, 'apply', .null)
both = KES('proxy', 'Runnable', 'java.util.concurrent.Callable', "return arg(1)")
call KES 'invoke', both, 'run'
say 'two interfaces, one routine:' KES('invoke', both, 'call')
pred = KES('proxy', 'java.util.function.IntPredicate', "return arg(2) // 2 = 0")
say 'a boolean result:' KES('invoke', pred, 'test', 4) KES('invoke', pred, 'test', 5)

/* Four tasks that each wait until all four run: they can only all finish in time
   when they run at once. */
pool = KES('static', 'java.util.concurrent.Executors', 'newFixedThreadPool', 4)
latch = KES('new', 'java.util.concurrent.CountDownLatch', 4)
together = KES('new', 'java.util.concurrent.atomic.AtomicInteger')
names = KES('static', 'java.util.concurrent.ConcurrentHashMap', 'newKeySet')
task = KES('proxy', 'Runnable',,
    "call KES 'invoke', '"latch"', 'countDown';",
    "seconds = KES('get', 'java.util.concurrent.TimeUnit', 'SECONDS');",
    "if KES('invoke', '"latch"', 'await', 30, seconds) then call KES 'invoke', '"together"', 'incrementAndGet';",
    "call KES 'invoke', '"names"', 'add', KES('invoke', KES('static', 'Thread', 'currentThread'), 'getName')")
do i = 1 to 4
    future.i = KES('invoke', pool, 'submit(Runnable)', task)
end
do i = 1 to 4
    call KES 'invoke', future.i, 'get'
end
call KES 'invoke', pool, 'shutdown'
say 'an executor ran the Runnable on' KES('length', names) 'threads,' KES('invoke', together, 'get') 'of them at once'
made = KES('invoke', KES('proxy', 'java.util.function.Supplier', "return KES('new', 'TreeMap')"), 'get')
say 'a routine run while this program waits sees its imports:' KES('invoke', KES('invoke', made, 'getClass'), 'getName')
call KES 'static', 'Collections', 'sort', list, KES('proxy', 'Comparator',,
    "signal on syntax; call KES 'new', 'NoSuchClass'; syntax: return 0")
say '... and its describe setting: no stack trace printed for the failure in it'

say '-- failures'
call try "KES('static', 'Collections', 'sort', list, KES('proxy', 'Comparator', 'return 1 + ''x'''))"
call try "KES('invoke', KES('proxy', 'Comparator', 'return ''less'''), 'compare', 'a', 'b')"
call try "KES('invoke', KES('proxy', 'Comparator', 'return;'), 'compare', 'a', 'b')"
call try "KES('proxy', 'Comparator', 'return (1 +')"
say 'after the syntax error:' KES('static', 'Math', 'max', 3, 7) KES('invoke', list, 'size')
call try "KES('proxy', 'ArrayList', 'return 0')"
call try "KES('proxy', 'Comparator', 'nosuchroutine')"
call try "KES('proxy', 'Comparator', '')"
call try "KES('proxy', 'Comparator')"
exit 0

try:
    signal on syntax name failed
    interpret 'r =' arg(1)
    say arg(1) '-> no error:' r
    return
failed:
    say arg(1) '-> error' rc':' KES('exception')
    return
