/* Rexx text converted to every parameter type, with the edge values: each row calls
   a method of kestest.Sample that answers what it received. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
/* JDK 22 and later warn on every native load unless native access is granted. */
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT') '--enable-native-access=ALL-UNNAMED', 'ENVIRONMENT'
call KesLoadJava jar':'left(jar, lastpos('/', jar))'tests/commands-fixtures'

cases = 'take ""|take " x "|takeCharSequence abc|takeObject 5|takeObject .null|takeObject .NULL',
    '|takeBoolean 1|takeBoolean 0|takeBoolean true|takeBoolean FALSE|takeBoolean 2|takeBoolean ""',
    '|takeBoxedBoolean .null|takeByte -128|takeByte 128|takeBoxedByte 1e2|takeShort -32768|takeBoxedShort 32768',
    '|takeInt 1e3|takeInt -0|takeInt " 7 "|takeInt 1.0|takeInt 1.5|takeInt ""|takeInt 2147483648',
    '|takeBoxedInt .null|takeLong 9223372036854775807|takeBoxedLong -1E18',
    '|takeFloat 0.1|takeFloat -0|takeFloat 3.14159265358979|takeBoxedFloat 2.5',
    '|takeDouble 1e3|takeDouble -0|takeDouble .5|takeDouble NaN|takeDouble 1e400|takeBoxedDouble ""',
    '|takeChar a|takeChar 5|takeChar ab|takeChar ""|takeBoxedChar z',
    '|takeBigInteger 123456789012345678901234567890|takeBigInteger 1e20|takeBigInteger 0.5',
    '|takeBigDecimal 0.10|takeBigDecimal -1.5e-3|takeBigDecimal ""',
    '|takeColor RED|takeColor red|takeColor Green|takeColor green|takeColor ""',
    '|takeClass java.util.Map.Entry|takeClass int[]|takeClass no.Such'
do while cases \= ''
    parse var cases case '|' cases
    parse var case method value
    value = strip(value)
    if value = '""' then value = ''
    else if left(value, 1) = '"' then value = substr(value, 2, length(value) - 2)
    say left(method, 16) left('['value']', 32) try(method, value)
end
/* An omitted argument is null as well (Regina drops only trailing ones). */
say 'Objects.toString(omitted, dflt)' KES('static', 'java.util.Objects', 'toString', , 'dflt')
exit 0

try:
    signal on syntax name failed
    return KES('static', 'kestest.Sample', arg(1), arg(2))
failed:
    return 'error' rc':' KES('exception', 'message')
