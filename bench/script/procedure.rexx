/* The script engines' 50-line procedure, the same in each language: a
   little of what scripts do, loops, arithmetic, strings and a routine. */
n = 200
primes = 0
psum = 0
do i = 2 to n
  isPrime = 1
  do d = 2 while d * d <= i
    if i // d = 0 then do
      isPrime = 0
      leave
    end
  end
  if isPrime then do
    primes = primes + 1
    psum = psum + i
  end
end
steps = 0
c = 27
do while c \= 1
  if c // 2 = 0 then c = c % 2
  else c = 3 * c + 1
  steps = steps + 1
end
sentence = 'the quick brown fox jumps over the lazy dog'
reversed = ''
do w = words(sentence) to 1 by -1
  reversed = reversed word(sentence, w)
end
reversed = strip(reversed)
vowels = 0
do k = 1 to length(sentence)
  if pos(substr(sentence, k, 1), 'aeiou') > 0 then vowels = vowels + 1
end
squares = ''
do s = 1 to 10
  squares = squares || s * s || ','
end
return primes psum steps vowels gcd(1071, 462) squares reversed

gcd: procedure
  parse arg a, b
  do while b \= 0
    t = b
    b = a // b
    a = t
  end
  return a
