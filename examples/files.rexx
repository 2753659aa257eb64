/* A folder made, filled, listed and read back with java.nio.file. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')        /* where kestrane.jar is; else CLASSPATH */
if jar = '' then call KesLoadJava
else call KesLoadJava jar

files = 'java.nio.file.Files'
/* createTempDirectory(String, FileAttribute...) : the empty varargs need no argument. */
dir = KES('static', files, 'createTempDirectory', 'kestrane-demo')
say 'Made the folder' KES('invoke', dir, 'toString')

nl = '0a'x
call KES 'static', files, 'writeString', KES('invoke', dir, 'resolve', 'notes.txt'),,
    'Rexx calls Java.'nl'Java answers in text.'nl'Objects stay in Java, as handles.'nl
call KES 'static', files, 'writeString', KES('invoke', dir, 'resolve', 'empty.txt'), ''
call KES 'static', files, 'createDirectory', KES('invoke', dir, 'resolve', 'sub')
say 'Wrote notes.txt and empty.txt, and made sub/'
say

/* Files.list gives a Stream; toArray makes an array that KES('item') can index. */
stream = KES('static', files, 'list', dir)
entries = KES('invoke', stream, 'toArray')
call KES 'invoke', stream, 'close'
call KES 'static', 'java.util.Arrays', 'sort', entries
say 'The folder holds' KES('length', entries) 'entries:'
do i = 0 to KES('length', entries) - 1
    p = KES('item', entries, i)
    name = KES('invoke', KES('invoke', p, 'getFileName'), 'toString')
    if KES('static', files, 'isDirectory', p) then say '   ' left(name, 12) '(a folder)'
    else say '   ' left(name, 12) KES('static', files, 'size', p) 'bytes'
end
say

notes = KES('invoke', dir, 'resolve', 'notes.txt')
lines = KES('static', files, 'readAllLines', notes)
say 'notes.txt read back with Files.readAllLines,' KES('length', lines) 'lines:'
do i = 0 to KES('length', lines) - 1
    say '   ' i + 1':' KES('item', lines, i)
end

do i = 0 to KES('length', entries) - 1
    call KES 'static', files, 'delete', KES('item', entries, i)
end
call KES 'static', files, 'delete', dir
say
say 'Deleted it all again; the folder exists:' KES('static', files, 'exists', dir)
call KES 'releaseAll'
