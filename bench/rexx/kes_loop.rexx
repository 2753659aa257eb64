/* n calls of KES with two short arguments and a short result; answers the
   seconds they took. The same text runs on every road and in the no-op
   host, so only what stands behind KES differs. */
parse arg n
r = ''
call time 'R'
do i = 1 to n
  r = KES('abc', 'def')
end
e = time('E')
if r \== 'abc' then return 'bad result:' r
return e
