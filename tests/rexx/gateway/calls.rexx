/* KES from a Rexx program that created the VM: what arrives in
   javaCallKES for each shape of argument list, what comes back for each
   shape of result, and a Java exception becoming error 40 with the next
   call clean. ProbeHandler answers; each row below is one Rexx expression
   and the line it printed. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
call value 'KESTRANE_HANDLER', 'ProbeHandler', 'ENVIRONMENT'
call KesLoadJava value('KES_TEST_CLASSPATH', , 'ENVIRONMENT')
inRows = 0
do n = 1 to sourceline()
   row = sourceline(n)
   if row = '/* rows:' then do; inRows = 1; iterate; end
   if \inRows | row = '' then iterate
   if row = '*/' then leave
   if left(row, 2) = '--' then do; say row; iterate; end
   call evaluate row
end
exit 0

evaluate:
   signal on syntax name refused
   interpret 'r =' arg(1)
   say arg(1) '->' r
   return
refused:
   say arg(1) '-> error' rc
   call lineout 'stderr', '(after' arg(1)')'
   return

/* How a `call` leaves RESULT: set, and to what, or dropped. */
called: procedure
   signal on syntax name calledRefused
   interpret 'call KES' arg(1)
   if symbol('RESULT') == 'VAR' then return 'RESULT' length(result) 'bytes'
   return 'RESULT dropped'
calledRefused:
   call lineout 'stderr', '(after called('arg(1)'))'
   return 'error' rc

/* rows:
-- arguments: the count, then each as UTF-16 code units, <null> when omitted
KES()
KES('units')
KES('units', '')
KES('units', ' ')
KES('units', 'a', , 'c')
KES('units', , 'b')
KES('units', , , 'c')
KES('units', 'a', )
KES('units', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20)
KES('length', copies('x', 255))
KES('length', copies('x', 256))
KES('length', copies('x', 257))
KES('length', copies('x', 100000))
-- results: the 255 bytes of the interpreter's buffer, and more
length(KES('repeat', 'x', 255))
length(KES('repeat', 'x', 256))
length(KES('repeat', 'x', 257))
length(KES('repeat', 'x', 100000))
verify(KES('repeat', 'xy', 50000), 'xy') length(KES('repeat', 'xy', 50000))
left(KES('repeat', 'abc', 100), 7) right(KES('repeat', 'abc', 100), 7)
-- results: empty and null
length(KES('empty'))
called("'empty'")
called("'null'")
KES('null')
-- Java exceptions: error 40, the exception printed, the next call clean
KES('throw')
KES('units', 'after')
called("'throw'")
KES('throw') || KES('throw')
KES('nosuchprobe')
KES('units', 'after')
*/
