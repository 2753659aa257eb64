/* The built-in command set, run by regina with no handler named: ns per
   call of Math.max(3, 7), of sb.length() and of a 10-character string
   there and back, the calls bench/jpype_bench.py makes through JPype.
   With the class path "-" it runs in the bench's C++ host against a no-op
   KES: what the same calls cost Regina alone.
   usage: regina commands.rexx CLASSPATH CALLS REPS */
parse arg classpath calls reps .
bare = classpath = '-'
if \bare then do
  call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
  call KesLoadFuncs
  if KesLoadJava(classpath) \= 0 then do
    say 'KesLoadJava failed'
    exit 1
  end
end
sb = KES('new', 'java.lang.StringBuilder', 'hello')
s10 = '0123456789'
call timed 'max', calls % 5      /* the JIT and the call sites' caches */
call timed 'length', calls % 5
call timed 'string10', calls % 5
do k = 1 to 3
  what = word('max length string10', k)
  best = ''
  do reps
    e = timed(what, calls)
    if best = '' | e < best then best = e
  end
  say 'RESULT' word('cmd bare_cmd', bare + 1)'_'what'_ns' format(best * 1e9 / calls, , 2, 0)
end
return 0

timed: procedure expose sb s10 bare
  parse arg what, calls
  call time 'R'
  select
    when what = 'max' then do calls; r = KES('static', 'java.lang.Math', 'max', 3, 7); end
    when what = 'length' then do calls; r = KES('invoke', sb, 'length'); end
    otherwise do calls; r = KES('static', 'java.util.Objects', 'toString', s10); end
  end
  e = time('E')
  if \bare & r \== word('7 5' s10, wordpos(what, 'max length string10')) then do
    say what 'answered' r
    exit 1
  end
  return e
