/* Runs the table of cases at the end of a lifecycle test program, each row
   in a regina process of its own (scenario.rex), and prints what each
   process wrote, stdout and stderr apart, under the row's name. Paths of
   the build and the JDK are shown as <build> and <jdk>, so the expected
   files hold for any checkout and any JDK. The VM's exit-time report is
   not the row's (see tests/tools/drop_exit_report).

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
   /* Into files, not stems: Regina's reader of a command's output moves a
      partial line with an overlapping memcpy, which a sanitized run
      reports as Regina's fault, not ours. */
   address system 'regina "'here'scenario.rex" "'ops'" >row.out 2>row.err'
   status = rc
   address system 'drop_exit_report <row.out >row.kept'
   say '==' name':' ops
   call lineout 'stderr', '==' name
   do while lines('row.kept') > 0
      say '  'symbolic(linein('row.kept'))
   end
   do while lines('row.err') > 0
      line = linein('row.err')
      if left(line, 25) = 'Picked up JAVA_TOOL_OPTIO' then iterate
      /* Stack frames differ from JDK to JDK; the exception lines do not. */
      if left(line, 4) = '09'x'at ' | left(line, 4) = '09'x'...' then iterate
      call lineout 'stderr', symbolic(line)
   end
   call stream 'row.kept', 'c', 'close'
   call stream 'row.err', 'c', 'close'
   if status <> 0 then say '  exit code' status
end
exit 0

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
