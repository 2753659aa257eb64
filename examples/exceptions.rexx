/* A Java exception caught in Rexx: the call fails with Rexx error 40, the VM prints
   the exception on standard error, and KES('exception') reads it back. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')        /* where kestrane.jar is; else CLASSPATH */
if jar = '' then call KesLoadJava
else call KesLoadJava jar

say '1. Integer.parseInt of a number works:'
call attempt "KES('static', 'java.lang.Integer', 'parseInt', '42')"
say '2. Of something else Java throws: the VM prints it (standard error, below), and'
say '   Rexx catches the failed call with SIGNAL ON SYNTAX:'
call attempt "KES('static', 'java.lang.Integer', 'parseInt', 'forty-two')"
say '3. The exception itself is an object too; its first stack frame:'
e = KES('exception', 'object')
say '  ' KES('invoke', KES('item', KES('invoke', e, 'getStackTrace'), 0), 'toString')
say '4. A mistake in the KES call itself reads the same way, with a message of the command set''s own:'
call attempt "KES('invoke', KES('new', 'java.util.ArrayList'), 'sise')"
say '5. So does a file that is not there:'
call attempt "KES('static', 'java.nio.file.Files', 'readString', KES('static', 'java.nio.file.Path', 'of', '/no/such/file'))"
call KES 'exception', 'clear'
say '6. After KES(''exception'', ''clear'') it answers [' || KES('exception') || ']'
call KES 'releaseAll'
exit 0

attempt:
    parse arg code
    signal on syntax name failed
    interpret 'result =' code
    say '   it answered' result
    return
failed:
    say '   Rexx error' rc '('errortext(rc)')'
    say '   exception class:  ' KES('exception', 'class')
    say '   exception message:' KES('exception', 'message')
    return
