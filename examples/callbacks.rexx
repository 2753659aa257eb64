/* Rexx code that Java calls back: a Comparator written in Rexx sorts a list, and a
   Callable written in Rexx runs on an executor's threads. Stems go to and from Java
   collections in one call each, and short class names come from import. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')        /* where kestrane.jar is; else CLASSPATH */
if jar = '' then call KesLoadJava
else call KesLoadJava jar
call KES 'import', 'java.util.*'               /* ArrayList, Collections, ... by simple name */
call KES 'import', 'java.util.concurrent.*'

fruit.0 = 6
parse value 'pear Fig apple banana cherry Date' with fruit.1 fruit.2 fruit.3 fruit.4 fruit.5 fruit.6
list = KES('fromStem', 'fruit.', 'ArrayList')  /* the whole stem in one call */
say 'The list:                   ' KES('invoke', list, 'toString')

/* The routine gets the method's name, then its arguments; what it returns becomes
   compare's int. It runs here, nested in this program, while Collections.sort runs. */
byLength = KES('proxy', 'Comparator',,
    "parse arg method, a, b;",
    "if length(a) \= length(b) then return length(a) - length(b);",
    "a = translate(a); b = translate(b); if a == b then return 0; return 1 - 2 * (a << b)")
call KES 'static', 'Collections', 'sort', list, byLength
n = KES('toStem', list, 'sorted.')             /* and back into a stem */
line = ''
do i = 1 to n
    line = line sorted.i
end
say 'Sorted by a Rexx Comparator:' strip(line)
call KES 'static', 'Collections', 'sort', list, KES('invoke', byLength, 'reversed')
say 'Its reversed(), from Java:  ' KES('invoke', list, 'toString')

/* On an executor's threads the routine runs with an interpreter of each thread's own;
   it sees handles, not this program's variables, so it gets them in its text. */
pool = KES('static', 'Executors', 'newFixedThreadPool', 3)
task = KES('proxy', 'Callable', "return KES('invoke', '"list"', 'size') 'fruits, counted on'",
                                "KES('invoke', KES('static', 'Thread', 'currentThread'), 'getName')")
future = KES('invoke', pool, 'submit(java.util.concurrent.Callable)', task)
say 'A Rexx Callable:            ' KES('invoke', future, 'get')
call KES 'invoke', pool, 'shutdown'

call KES 'describe', 0                         /* no stack trace for failures we expect */
signal on syntax
call KES 'static', 'Collections', 'sort', list, KES('proxy', 'Comparator', "return 'maybe'")
syntax:
say 'A routine answering no int: ' KES('exception', 'message')
