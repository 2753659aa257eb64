// The script engines' 50-line procedure, the same in each language: a
// little of what scripts do, loops, arithmetic, strings and a routine.
int n = 200
int primes = 0
int psum = 0
for (int i = 2; i <= n; i++) {
  boolean isPrime = true
  for (int d = 2; d * d <= i; d++) {
    if (i % d == 0) {
      isPrime = false
      break
    }
  }
  if (isPrime) {
    primes = primes + 1
    psum = psum + i
  }
}
int steps = 0
long c = 27
while (c != 1) {
  if (c % 2 == 0) c = c.intdiv(2)
  else c = 3 * c + 1
  steps = steps + 1
}
String sentence = 'the quick brown fox jumps over the lazy dog'
String[] words = sentence.split(' ')
String reversed = ''
for (int w = words.length - 1; w >= 0; w--) {
  reversed = reversed + ' ' + words[w]
}
reversed = reversed.trim()
int vowels = 0
for (int k = 0; k < sentence.length(); k++) {
  if ('aeiou'.indexOf(sentence.charAt(k) as int) >= 0) vowels = vowels + 1
}
String squares = ''
for (int s = 1; s <= 10; s++) {
  squares = squares + (s * s) + ','
}

long gcd(long a, long b) {
  while (b != 0) {
    long t = b
    b = a % b
    a = t
  }
  return a
}

[primes, psum, steps, vowels, gcd(1071, 462), squares, reversed].join(' ')
