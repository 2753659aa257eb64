/* Text through KES both ways: Rexx bytes are counted standard UTF-8 (NULs
   are data, characters above U+FFFF are four bytes, invalid sequences
   become U+FFFD as Java's own decoder makes them), and a Java string comes
   back as the bytes Java's own encoder writes. Rows marked "java" ask the
   VM's own UTF-8 codec for the answer and print "same" when the bridge
   agrees; the others show the code units or bytes themselves. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
call value 'KESTRANE_HANDLER', 'ProbeHandler', 'ENVIRONMENT'
call KesLoadJava value('KES_TEST_CLASSPATH', , 'ENVIRONMENT')
inRows = 0
do n = 1 to sourceline()
   row = sourceline(n)
   if row = '/* rows:' then do; inRows = 1; iterate; end
   if \inRows | row = '' then iterate
   if row = '*/' then leave
   if left(row, 2) = '--' then do; say row; iterate; end
   call evaluate row
end
exit 0

evaluate:
   signal on syntax name refused
   interpret 'r =' arg(1)
   say arg(1) '->' r
   return
refused:
   say arg(1) '-> error' rc
   return

/* Rexx to Java: what the bridge made of the bytes, against Java's decoder. */
decoded: return KES('decode', arg(1), c2x(arg(1)))

/* Java to Rexx: the bytes the bridge made of these code units, against
   Java's encoder. */
encoded: procedure
   parse arg units
   call build 'string', units
   bridge = c2x(result)
   call build 'utf8', units
   if bridge == result then return 'same'
   return 'got' bridge', Java encodes' result

build: procedure
   parse arg probe, units
   cmd = 'call KES' quote(probe)
   do i = 1 to words(units)
      cmd = cmd',' quote(word(units, i))
   end
   interpret cmd
   return result

quote: return "'"arg(1)"'"

/* rows:
-- Rexx to Java, as UTF-16 code units
KES('units', 'C3A9'x, 'E282AC'x, 'F09F9880'x)
KES('units', 'a' || '00'x || 'b', '00'x, '0000'x)
KES('units', 'C080'x, 'EDA0BDEDB880'x)
KES('units', 'FF'x, 'C3'x, 'C328'x, '80'x)
KES('length', copies('C3A9'x, 100000))
-- Rexx to Java, against Java's own decoder
decoded('C3A9'x) decoded('E282AC'x) decoded('F09F9880'x) decoded('F48FBFBF'x)
decoded('a' || '00'x || 'b') decoded(copies('00'x, 300))
decoded('FF'x) decoded('FE'x) decoded('80'x) decoded('BFBF'x)
decoded('C3'x) decoded('E282'x) decoded('F09F98'x) decoded('F09F'x || 'A')
decoded('C0AF'x) decoded('C1BF'x) decoded('E080AF'x) decoded('F08080AF'x)
decoded('F4908080'x) decoded('F5808080'x) decoded('F888808080'x) decoded('FC8480808080'x)
decoded('EDA080'x) decoded('EDBFBF'x) decoded('EDA0BD'x || 'A') decoded('EDB880EDA0BD'x)
decoded(copies('x', 255) || 'C3A9'x) decoded(copies('x', 256) || 'FF'x) decoded('C3A9'x || copies('x', 300))
decoded(xrange('00'x, 'FF'x)) decoded(copies('F09F9880'x, 300)) decoded(copies('E282'x, 200))
-- Java to Rexx, as bytes
c2x(KES('string', '00E9', '20AC', 'D83D', 'DE00'))
c2x(KES('string', '0041', '0000', '0042')) length(KES('string', '0000'))
c2x(KES('string', 'D800')) c2x(KES('string', 'DE00', '0041')) c2x(KES('string', 'D83D', 'D83D', 'DE00'))
length(KES('repeat', 'E282AC'x, 85)) length(KES('repeat', 'E282AC'x, 86))
length(KES('repeat', 'F09F9880'x, 63)) length(KES('repeat', 'F09F9880'x, 64))
length(KES('repeat', '00'x, 255)) length(KES('repeat', '00'x, 256)) verify(KES('repeat', '00'x, 256), '00'x)
-- Java to Rexx, against Java's own encoder
encoded('0000') encoded('007F') encoded('0080') encoded('07FF') encoded('0800') encoded('FFFF')
encoded('D83D DE00') encoded('DBFF DFFF') encoded('D800') encoded('DFFF') encoded('DC00 D800')
encoded('0041 D800 0042') encoded('D83D D83D DE00') encoded('FEFF FFFE FFFD')
-- both ways: what went in comes back
KES('echo', 'a' || '00'x || 'b' || 'F09F9880'x || 'C3A9'x) == 'a' || '00'x || 'b' || 'F09F9880'x || 'C3A9'x
KES('echo', xrange('00'x, '7F'x)) == xrange('00'x, '7F'x)
KES('echo', copies('E282AC'x || '00'x, 1000)) == copies('E282AC'x || '00'x, 1000)
c2x(KES('echo', 'FF'x)) c2x(KES('echo', 'C080'x)) c2x(KES('echo', 'EDA0BDEDB880'x))
*/
