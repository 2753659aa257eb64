/* A Rexx program that created the VM calls Java, which runs Rexx, which
   calls Java again. The outer program's target must be in place after the
   inner run returns, unless the inner Rexx had another object bound for
   good, which then stays. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
call value 'KESTRANE_HANDLER', 'RebindHandler', 'ENVIRONMENT'
call KesLoadJava value('KES_TEST_CLASSPATH', , 'ENVIRONMENT')
say 'before:' KES('who') KesInvokedBy()
say 'inner run:' KES('nest', "return KES('who') KesInvokedBy()")
say 'after it:' KES('who') KesInvokedBy()
say 'inner rebind:' KES('nest', "return KES('rebind')")
say 'after that:' KES('who') KesInvokedBy()
call KesUnloadJava
say 'parked and back:' KesLoadJava() KES('who')
