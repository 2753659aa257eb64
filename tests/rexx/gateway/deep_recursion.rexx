/* A Rexx program recursing deeper than the VM's default thread stack
   after it created the VM on its thread: the VM leaves the thread the
   stack it had, so 6,000 levels (about 3 MiB) run, and KES works at the
   bottom. Before, some 2,400 levels ended the process with SIGSEGV. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
call KesLoadJava value('KES_JAR', , 'ENVIRONMENT')
say 'reached' down(6000)
say 'and back:' KES('static', 'java.lang.Math', 'max', 3, 7)
exit 0

down: procedure
   if arg(1) = 0 then return 'the bottom, where Java says' KES('static', 'java.lang.Math', 'abs', -42)
   return down(arg(1) - 1)
