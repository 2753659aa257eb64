/* Runs the table of cases at the end of a lifecycle test program, each row
   in a regina process of its own (scenario.rex), and prints what each
   process wrote, stdout and stderr apart, under the row's name. Paths of
   the build and the JDK are shown as <build> and <jdk>, so the expected
   files hold for any checkout and any JDK.

   A row is "name: operations", one a line, in the comment that opens with
   the word "cases:" and runs to the end of the program. */
trace off
parse arg table
here = left(table, lastpos('/', table))
fixtures = value('KES_FIXTURES', , 'ENVIRONMENT')
build = left(fixtures, lastpos('/tests/', fixtures) - 1)
jdk = value('JAVA_HOME', , 'ENVIRONMENT')
/* Newer JDKs warn when the bridge loads its library; that is not ours to test. */
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT') '--enable-native-access=ALL-UNNAMED',,
   'ENVIRONMENT'
inCases = 0
do while lines(table) > 0
   line = strip(linein(table))
   if line = '/* cases:' then do; inCases = 1; iterate; end
   if \inCases then iterate
   if left(line, 2) = '*/' then leave
   if line = '' then iterate
   parse var line name ':' ops
   ops = space(ops)
   drop o. e.
   address system 'regina "'here'scenario.rex" "'ops'"' with output stem o. error stem e.
   status = rc
   say '==' name':' ops
   call lineout 'stderr', '==' name
   do i = 1 to exitRace()
      say '  'symbolic(o.i)
   end
   do i = 1 to e.0
      if left(e.i, 25) = 'Picked up JAVA_TOOL_OPTIO' then iterate
      /* Stack frames differ from JDK to JDK; the exception lines do not. */
      if left(e.i, 4) = '09'x'at ' | left(e.i, 4) = '09'x'...' then iterate
      call lineout 'stderr', symbolic(e.i)
   end
   if status <> 0 then say '  exit code' status
end
exit 0

/* With -Xcheck:jni the VM checks its signal handlers now and then and
   reports on stdout. When regina exits, the VM is still running and is torn
   down under that check, which then may report handlers as modified, with
   garbage for the ones it expects: a race in the VM's exit, not a handler
   anyone changed. Answers how many lines of o. come before such a report
   that ends the output; a report with anything after it is kept. */
exitRace: procedure expose o.
   last = o.0
   do i = o.0 to 1 by -1
      if o.i == 'Signal Handlers:' | o.i == 'Consider using jsig library.' | left(o.i, 1) == ' ' then iterate
      parse var o.i w1 sig w3 w4 rest
      if w1 \== 'Warning:' | left(sig, 3) \== 'SIG' | w3 w4 \== 'handler modified!' | rest \== '' then leave
      last = i - 1
   end
   return last

symbolic: procedure expose build jdk
   parse arg s
   s = swap(s, jdk, '<jdk>')
   return swap(s, build, '<build>')

swap: procedure
   parse arg s, old, new
   out = ''
   do forever
      p = pos(old, s)
      if p = 0 then return out || s
      out = out || left(s, p - 1) || new
      s = substr(s, p + length(old))
   end
