/* Signals in a Rexx program that created a VM. The VM installs its own
   SIGINT, SIGTERM and SIGHUP handlers and has threads of its own, on which a
   signal sent to the process may land; the bridge routes the three back to
   Regina on the Rexx thread. So each must still raise HALT in the program
   that created the VM, trapped by "signal on halt" or ending it, exactly as
   in a program without a VM: each row runs once with a VM and once
   without, and both lines must read the same. SIGINT goes 100 times in a
   row to one process. A last row tries to create a second VM after the
   first was lost ("-995"): the routing must survive that attempt.

   This program starts no VM itself: for each row it starts a child (this
   file, "child ...") in the background and signals it from a shell, one
   signal at a time, each after the child has written that it is ready for
   the next. */
trace off
parse arg mode .
parse source . . me
if mode == 'child' then signal child
/* Newer JDKs warn when the bridge loads its library; that is not ours to test. */
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT') '--enable-native-access=ALL-UNNAMED',,
   'ENVIRONMENT'
rows = 'INT trap 100, INT end 1, TERM trap 3, TERM end 1, HUP trap 3, HUP end 1'
do while rows <> ''
   parse var rows sig how count ',' rows
   do vm = 1 to 0 by -1
      call run sig, how, count, vm
   end
end
call run 'INT', 'trap', 3, 2
exit 0

/* One child: start it, send `count` signals, report what it said. */
run: procedure expose me
   parse arg sig, how, count, vm
   tag = sig'.'how'.'vm
   script = 'regina "'me'" child' how vm sig count '>'tag'.out 2>'tag'.err &',
      'pid=$!; i=0;',
      'while [ $i -lt' count ']; do',
      '  while [ ! -e' tag'.ready.$i ] && kill -0 $pid 2>/dev/null; do sleep 0.005; done;',
      '  kill -'sig '$pid; i=$((i+1));',
      'done; wait $pid; echo $? >'tag'.rc'
   address system script
   code = linein(tag'.rc'); call lineout tag'.rc'
   select
      when vm = 0 then with = 'without a VM'
      when vm = 1 then with = 'with a VM'
      otherwise with = 'after a second VM was refused'
   end
   line = 'SIG'sig with',' word('trapped untrapped', 1 + (how = 'end'))':'
   /* Into a file, not a stem: see lifecycle/table.rex. */
   address system 'drop_exit_report <'tag'.out >'tag'.kept'
   do while lines(tag'.kept') > 0
      line = line linein(tag'.kept')
   end
   call stream tag'.kept', 'c', 'close'
   say line 'exit code' code
   /* The child's stderr: Regina's own report of an untrapped HALT, and
      anything the VM had to say. Regina's traceback and line number name
      whichever clause the signal interrupted, which is chance. */
   do while lines(tag'.err') > 0
      text = linein(tag'.err')
      if left(text, 25) == 'Picked up JAVA_TOOL_OPTIO' | word(text, 2) == '+++' then iterate
      p = pos(me, text)
      if p > 0 then text = left(text, p - 1) || '<this program>' || substr(text, p + length(me))
      parse var text before ', line ' . ':' after
      if after \== '' then text = before':'after
      call lineout 'stderr', 'SIG'sig with':' text
   end
   call lineout tag'.err'
   return

/* The child: with or without a VM, wait for HALT `count` times, or once
   untrapped. ready.N tells the parent that HALT is armed for signal N+1. */
child:
   parse arg . how vm sig count .
   tag = sig'.'how'.'vm
   if vm > 0 then do
      call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
      call KesLoadFuncs
      call value 'KESTRANE_HANDLER', 'ProbeHandler', 'ENVIRONMENT'
      call KesLoadJava value('KES_TEST_CLASSPATH', , 'ENVIRONMENT')
   end
   if vm == 2 then signal secondVm
armed:
   if how == 'end' then do
      call ready 0
      call time 'R'
      do while time('E') < 20; nop; end
      say 'no HALT came'
      exit 1
   end
   caught = 0
   do i = 0 while caught = i & i < count
      call waitForHalt i
   end
   say 'caught' caught 'of' count 'as' description
   if vm == 1 then say 'then KES answered' KES('created')
   exit 0

/* Unload and drop lose the VM's handles; creating another then fails. */
secondVm:
   call KesUnloadJava
   call KesDropFuncs
   call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
   call KesLoadFuncs
   signal on syntax name refused
   call KesLoadJava value('KES_TEST_CLASSPATH', , 'ENVIRONMENT')
refused:
   signal off syntax
   signal armed

/* Not a procedure, and calling none while armed: HALT must land in this
   routine, where `caught` is. */
waitForHalt:
   signal on halt name halted
   call lineout tag'.ready.'arg(1), 'ready'
   call lineout tag'.ready.'arg(1)
   call time 'R'
   do while time('E') < 20; nop; end
   return
halted:
   caught = caught + 1
   description = condition('D')
   return

ready: procedure expose tag
   f = tag'.ready.'arg(1)
   call lineout f, 'ready'
   call lineout f
   return
