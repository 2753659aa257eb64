/* One run of the threaded figures: n KES calls. No TIME() here: Regina's
   clock reads the local time under the C library's process-wide time zone
   lock, which would be measured instead of the bridge. */
parse arg n
r = ''
do i = 1 to n
  r = KES('abc', 'def')
end
return r
