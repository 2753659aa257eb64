// The script engines' 50-line procedure, the same in each language: a
// little of what scripts do, loops, arithmetic, strings and a routine.
var n = 200;
var primes = 0;
var psum = 0;
for (var i = 2; i <= n; i++) {
  var isPrime = true;
  for (var d = 2; d * d <= i; d++) {
    if (i % d == 0) {
      isPrime = false;
      break;
    }
  }
  if (isPrime) {
    primes = primes + 1;
    psum = psum + i;
  }
}
var steps = 0;
var c = 27;
while (c != 1) {
  if (c % 2 == 0) c = c / 2;
  else c = 3 * c + 1;
  steps = steps + 1;
}
var sentence = 'the quick brown fox jumps over the lazy dog';
var words = sentence.split(' ');
var reversed = '';
for (var w = words.length - 1; w >= 0; w--) {
  reversed = reversed + ' ' + words[w];
}
reversed = reversed.trim();
var vowels = 0;
for (var k = 0; k < sentence.length; k++) {
  if ('aeiou'.indexOf(sentence.charAt(k)) >= 0) vowels = vowels + 1;
}
var squares = '';
for (var s = 1; s <= 10; s++) {
  squares = squares + (s * s) + ',';
}

function gcd(a, b) {
  while (b != 0) {
    var t = b;
    b = a % b;
    a = t;
  }
  return a;
}

[primes, psum, steps, vowels, gcd(1071, 462), squares, reversed].join(' ');
