/* Runs a gateway test program (argument 1) again in a regina process of its
   own and passes on what that process wrote. It exists for one reason: with
   -Xcheck:jni the VM checks its signal handlers now and then and reports on
   stdout, and when regina exits with the VM still running, the VM is torn
   down under that check, which then may report SIGSEGV as modified, with
   garbage for the handlers it expects. That race in the VM's exit is
   dropped here when it ends the output; every other line goes through
   unchanged. */
trace off
parse arg program
/* Newer JDKs warn when the bridge loads its library; that is not ours to test. */
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT') '--enable-native-access=ALL-UNNAMED',,
   'ENVIRONMENT'
address system 'regina "'program'" child' with output stem o. error stem e.
status = rc
last = o.0
do i = o.0 to 1 by -1
   if o.i == 'Signal Handlers:' | o.i == 'Consider using jsig library.' | left(o.i, 1) == ' ' then iterate
   parse var o.i w1 sig w3 w4 rest
   if w1 \== 'Warning:' | left(sig, 3) \== 'SIG' | w3 w4 \== 'handler modified!' | rest \== '' then leave
   last = i - 1
end
do i = 1 to last
   say o.i
end
do i = 1 to e.0
   if left(e.i, 25) \== 'Picked up JAVA_TOOL_OPTIO' then call lineout 'stderr', e.i
end
if status <> 0 then say 'exit code' status
exit 0
