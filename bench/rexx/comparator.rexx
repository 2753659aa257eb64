/* A Comparator written in Rexx against Java's own, sorting n strings with the
   same order (case-insensitive): nanoseconds per comparison, the best of reps.
   Sorted from a KES call (the routine then runs on a helper thread while this
   program waits) and on a Java thread that runs no Rexx (the routine runs on
   it). Then the resident set's growth over ten more sorts from KES, after the
   first: Regina keeps memory of every run until its thread ends. Prints
   RESULT lines.
   usage: regina comparator.rexx CLASSPATH N REPS */
parse arg classpath n reps
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
call KesLoadJava classpath
call KES 'import', 'java.util.*'
call KES 'import', 'com.ostvik.kes.bench.Sorts'
words.0 = n
seed = random(1, 1, 12345)
do i = 1 to n
    words.i = translate(d2x(random(0, 99999) * 7919 + i), 'gHiJkLmNoP', '0123456789')
end
list = KES('fromStem', 'words.', 'ArrayList')
java = KES('get', 'String', 'CASE_INSENSITIVE_ORDER')
rexx = KES('proxy', 'Comparator', "parse arg method, a, b; a = translate(a); b = translate(b);",
                                  "if a == b then return 0; return 1 - 2 * (a << b)")
count = KES('static', 'Sorts', 'comparisons', list, java)
if KES('static', 'Sorts', 'comparisons', list, rexx) \= count then do
    say 'the two orders differ'
    exit 1
end
best. = 1e9
do r = 1 to reps
    copy = KES('new', 'ArrayList', list)
    call time 'R'
    call KES 'invoke', copy, 'sort', java
    call note 'java', time('E')
    call KES 'release', copy
    copy = KES('new', 'ArrayList', list)
    call time 'R'
    call KES 'invoke', copy, 'sort', rexx
    call note 'rexx_from_kes', time('E')
    call KES 'release', copy
    call note 'rexx_own_thread', KES('static', 'Sorts', 'sortOnOwnThread', list, rexx)
end
pid = KES('invoke', KES('static', 'java.lang.ProcessHandle', 'current'), 'pid')
before = rss(pid)
do r = 1 to 10
    copy = KES('new', 'ArrayList', list)
    call KES 'invoke', copy, 'sort', rexx
    call KES 'release', copy
end
say 'RESULT cmp_rss_growth_kib' rss(pid) - before
say 'RESULT cmp_rss_sorts 10'
do k = 1 to words('java rexx_from_kes rexx_own_thread')
    w = word('java rexx_from_kes rexx_own_thread', k)
    say 'RESULT cmp_'w'_ns' format(best.w * 1e9 / count, , 1)
end
say 'RESULT cmp_n' n
say 'RESULT cmp_count' count
exit 0

rss: procedure
    address system 'grep VmRSS /proc/'arg(1)'/status' with output stem o.
    parse var o.1 . kib .
    return kib

note:
    parse arg what, seconds
    if seconds < best.what then best.what = seconds
    return
