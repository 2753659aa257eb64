/* Run by AttachedProbe through jniRexxStart; see attached.rexx. */
say 'by' KesInvokedBy()
call RxFuncAdd 'KesLoadJava', 'KESTRANE', 'KESLOADJAVA'
call RxFuncAdd 'KesUnloadJava', 'KESTRANE', 'KESUNLOADJAVA'
call try 'KesLoadJava()'
call try 'KesUnloadJava()'
say 'by' KesInvokedBy()
say 'created' KES('created')
return 'done'

try:
   signal on syntax name refused
   interpret 'r =' arg(1)
   say arg(1) '->' r
   return
refused:
   say arg(1) '-> error' rc
   return
