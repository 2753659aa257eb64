/* KESTRANE_DESCRIBE=0 turns the printing off for the whole process; a thread may
   still turn it on for itself. */
parse source . . me
address system 'regina "'left(me, lastpos('/', me))'describe.rexx" 0'
exit rc
