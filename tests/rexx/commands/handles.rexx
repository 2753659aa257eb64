/* Handles: counted, one per object, released one by one or all at once, and refused
   once released, even when newer handles exist. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
/* JDK 22 and later warn on every native load unless native access is granted. */
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT') '--enable-native-access=ALL-UNNAMED', 'ENVIRONMENT'
call KesLoadJava jar

say 'at start:' KES('handles')
a = KES('new', 'java.lang.StringBuilder', 'a')
b = KES('new', 'java.lang.StringBuilder', 'b')
c = KES('invoke', a, 'append', '!')
say 'two handles:' KES('handles') '(a and c are one object, one handle:' (c == a) KES('invoke', c, 'toString')')'
say 'release a:' '['KES('release', a)']' KES('handles')
call try "KES('invoke', c, 'toString')"
call try "KES('invoke', a, 'toString')"
c = KES('new', 'java.lang.StringBuilder', 'c')
d = KES('new', 'java.lang.StringBuilder', 'd')
say 'a newer handle is not the released one:' (d \== a)
call try "KES('invoke', a, 'toString')"
call try "KES('release', b, a)"
say 'a bad handle in a release keeps the others:' KES('handles') KES('invoke', b, 'toString')
say 'release b and c:' '['KES('release', b, c)']' KES('handles')
do i = 1 to 100
    call KES 'new', 'java.lang.Object'
end
say 'after 100 more:' KES('handles')
sb = KES('new', 'java.lang.StringBuilder')
do i = 1 to 1000000
    call KES 'invoke', sb, 'append', 'x'
end
say 'after 10**6 chained appends:' KES('handles') 'handles,' KES('invoke', sb, 'length') 'characters,',
    'the same handle:' (KES('invoke', sb, 'append', 'y') == sb)
call KES 'release', sb
say 'releaseAll:' KES('releaseAll') KES('handles')
call try "KES('invoke', d, 'toString')"
call try "KES('length', 'kes:0')"
call try "KES('release', 'plain text')"
say 'releaseAll again:' KES('releaseAll')
exit 0

try:
    signal on syntax name failed
    interpret 'r =' arg(1)
    say arg(1) '-> no error:' r
    return
failed:
    say arg(1) '-> error' rc':' KES('exception', 'message')
    return
