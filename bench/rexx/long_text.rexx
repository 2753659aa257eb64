/* The long-text figures, run by regina with the TextHandler: ns per byte
   into Java, back out of it, and the round trip, for ASCII and for
   two-byte UTF-8 text, at each size given.
   With the class path "-" it runs in the bench's C++ host, whose KES
   does only what any gateway must do with the bytes: Regina's own part.
   usage: regina long_text.rexx CLASSPATH REPS SIZE... */
parse arg classpath reps sizes
prefix = ''
if classpath = '-' then prefix = 'bare_'
else do
  call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
  call KesLoadFuncs
  if KesLoadJava(classpath) \= 0 then do
    say 'KesLoadJava failed'
    exit 1
  end
end
numeric digits 12
kinds = 'ascii utf8'
/* The VM's heap grows to its working size first, or the first figures
   would count the kernel handing it fresh pages. */
do w = 1 to words(sizes)
  s = copies('x', word(sizes, w))
  call timed 'echo', max(2, (256 * 1024 * 1024) % length(s))
end
do w = 1 to words(sizes)
  n = word(sizes, w)
  do k = 1 to words(kinds)
    kind = word(kinds, k)
    if kind = 'ascii' then s = copies('x', n)
    else s = copies('C3A9'x, n % 2)       /* é: every byte non-ASCII */
    /* About 64 MiB through per timing, at least two calls. */
    calls = max(2, (64 * 1024 * 1024) % n)
    call KES 'keep', s
    do d = 1 to 3
      verb = word('in out echo', d)
      best = ''
      do reps + 1      /* the first warms the JIT up */
        e = timed(verb, calls)
        if best = '' | e < best then best = e
      end
      say 'RESULT' prefix || 'text_'verb'_'kind'_'n format(best * 1e9 / calls / n, , 4, 0)
    end
  end
end
return 0

timed: procedure expose s
  parse arg verb, calls
  call time 'R'
  select
    when verb = 'in' then do calls; r = KES('in', s); end
    when verb = 'out' then do calls; r = KES('out'); end
    otherwise do calls; r = KES('echo', s); end
  end
  e = time('E')
  if verb \= 'in' & length(r) \= length(s) then do
    say 'the' verb 'answered' length(r) 'bytes, not' length(s)
    exit 1
  end
  return e
