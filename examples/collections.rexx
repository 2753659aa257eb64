/* A list sorted three ways, and the words of a text counted in a map. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')        /* where kestrane.jar is; else CLASSPATH */
if jar = '' then call KesLoadJava
else call KesLoadJava jar

fruit = 'pear Fig apple banana cherry Date'
list = KES('new', 'java.util.ArrayList')
do i = 1 to words(fruit)
    call KES 'invoke', list, 'add', word(fruit, i)
end
say 'The list:                ' KES('invoke', list, 'toString')
call KES 'static', 'java.util.Collections', 'sort', list
say 'Collections.sort:        ' KES('static', 'String', 'join', ', ', list)
call KES 'static', 'java.util.Collections', 'sort', list, KES('get', 'String', 'CASE_INSENSITIVE_ORDER')
say 'ignoring case:           ' KES('static', 'String', 'join', ', ', list)
call KES 'invoke', list, 'sort', KES('static', 'java.util.Collections', 'reverseOrder')
say 'reversed:                ' KES('static', 'String', 'join', ', ', list)
say 'The first one:           ' KES('item', list, 0) '(KES item, index from 0)'
say

text = 'the cat saw the dog and the dog saw the cat run'
counts = KES('new', 'java.util.TreeMap')
do i = 1 to words(text)
    w = word(text, i)
    /* Values go into the map as Rexx text, and come out as text again. */
    call KES 'setItem', counts, w, KES('invoke', counts, 'getOrDefault', w, 0) + 1
end
say 'Words counted in a TreeMap:' KES('invoke', counts, 'toString')
keys = KES('invoke', KES('invoke', counts, 'keySet'), 'toArray')
do i = 0 to KES('length', keys) - 1
    w = KES('item', keys, i)
    say '   ' left(w, 5) copies('*', KES('item', counts, w))
end
say 'A word not there:' '['KES('item', counts, 'bird')']' 'and wasNull says' KES('wasNull') '(Java null, not empty text)'
say 'Released' KES('releaseAll') 'handles.'
