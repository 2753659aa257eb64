/* A program that never releases its handles, in a VM with a small heap:
   it stops at the handle table's limit with a message saying what to do,
   long before the heap is full, and releasing makes the VM usable again. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT'),
    '--enable-native-access=ALL-UNNAMED -XX:-StackTraceInThrowable -Xmx64m', 'ENVIRONMENT'
call KesLoadJava jar
made = 0
signal on syntax name full
do forever
   call KES 'new', 'java.lang.StringBuilder', 'some text to hold'
   made = made + 1
end
full:
signal off syntax
text = KES('exception')
say 'stopped at the limit:' (pos('live handles, the most allowed (kestrane.maxHandles=', text) > 0)
say 'the limit is near one handle per KiB of heap:' (made > 50000 & made <= 65536)
say 'released them all:' (KES('releaseAll') = made)
say 'and the VM goes on:' KES('static', 'java.lang.Math', 'max', 3, 7) KES('handles')
