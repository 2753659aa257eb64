/* The Rexx-first figures, run by regina: KES per call from the shared loop,
   then the resident set around RSSCALLS more calls.
   usage: regina rexx_first.rexx CLASSPATH LOOP.rexx CALLS REPS RSSCALLS */
parse arg classpath loop calls reps rsscalls .
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
if KesLoadJava(classpath) \= 0 then do
  say 'KesLoadJava failed'
  exit 1
end
say 'RESULT rss_loaded_kib' rss()

call runloop max(calls % 5, 1000)   /* JIT and first-call setup */
best = ''
do reps
  e = runloop(calls)
  if best = '' | e < best then best = e
end
say 'RESULT kes_rexx_first_ns' format(best * 1e9 / calls, , 2, 0)

/* Half as many calls first, so that the VM's young generation has been
   touched through once and what follows shows leaks, not the heap's first
   use of its pages. Then samples every tenth, so a leak shows as a slope
   and not only as a sum. */
do i = 1 to rsscalls % 2
  r = KES('abc', 'def')
end
before = rss()
say 'RESULT rss_before_kib' before
chunk = max(rsscalls % 10, 1)
done = 0
do while done < rsscalls
  n = min(chunk, rsscalls - done)
  do i = 1 to n
    r = KES('abc', 'def')
  end
  done = done + n
  say 'SAMPLE' done rss()
end
say 'RESULT rss_after_kib' rss()
say 'RESULT rss_calls' done
exit 0

runloop: procedure expose loop
  interpret 'e = "'loop'"(arg(1))'
  if \datatype(e, 'N') then do
    say 'the loop answered' e
    exit 1
  end
  return e

/* VmRSS of this process, which holds both Regina and the VM, in KiB. */
rss: procedure
  f = '/proc/self/status'
  kib = ''
  call stream f, 'c', 'open read'
  do forever
    l = linein(f)
    if stream(f, 's') \= 'READY' then leave
    if left(l, 6) = 'VmRSS:' then parse var l . kib .
  end
  call stream f, 'c', 'close'
  return kib
