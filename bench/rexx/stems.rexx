/* Stems against element loops, with the built-in command set: toStem and
   fromStem of n short strings, side by side with the item loop and the add
   loop a program writes without them, and a plain stem copy for scale.
   Prints RESULT lines (nanoseconds per element, the best of reps).
   usage: regina stems.rexx JAR N REPS */
parse arg jar n reps
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
call KesLoadJava jar
list = KES('new', 'java.util.ArrayList')
do i = 1 to n
    call KES 'invoke', list, 'add', 's'i
end
best. = 1e9
do r = 1 to reps
    drop x.
    call time 'R'
    call KES 'toStem', list, 'x.'
    call note 'tostem', time('E')

    drop y.
    call time 'R'
    do i = 1 to n
        j = i - 1
        y.i = KES('item', list, j)
    end
    y.0 = n
    call note 'item_loop', time('E')

    call time 'R'
    made = KES('fromStem', 'x.', 'java.util.ArrayList')
    call note 'fromstem', time('E')
    call KES 'release', made

    call time 'R'
    made = KES('new', 'java.util.ArrayList')
    do i = 1 to x.0
        call KES 'invoke', made, 'add', x.i
    end
    call note 'add_loop', time('E')
    call KES 'release', made

    drop z.
    call time 'R'
    do i = 1 to n
        z.i = x.i
    end
    call note 'stem_copy', time('E')
end
if x.0 \= n | x.n \== 's'n | y.n \== x.n then do
    say 'wrong stems:' x.0 x.n y.n
    exit 1
end
do k = 1 to words('tostem item_loop fromstem add_loop stem_copy')
    w = word('tostem item_loop fromstem add_loop stem_copy', k)
    say 'RESULT stems_'w'_ns' format(best.w * 1e9 / n, , 1)
end
say 'RESULT stems_n' n
exit 0

note:
    parse arg what, seconds
    if seconds < best.what then best.what = seconds
    return
