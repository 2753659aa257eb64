/* Dates, times and formatted text from Java, with nothing but KES. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')        /* where kestrane.jar is; else CLASSPATH */
if jar = '' then call KesLoadJava
else call KesLoadJava jar

today = KES('static', 'java.time.LocalDate', 'now')
say 'LocalDate.now() is an object; Rexx holds it as the handle' today
say 'Its toString():' KES('invoke', today, 'toString')

english = KES('get', 'java.util.Locale', 'ENGLISH')
pattern = KES('static', 'java.time.format.DateTimeFormatter', 'ofPattern', 'EEEE d MMMM uuuu', english)
say 'Formatted with "EEEE d MMMM uuuu":' KES('invoke', today, 'format', pattern)

/* Numbers go in as Rexx text; Java's int parameter takes it as it is. */
newYear = KES('static', 'java.time.LocalDate', 'of', KES('invoke', today, 'getYear') + 1, 1, 1)
days = KES('get', 'java.time.temporal.ChronoUnit', 'DAYS')
say 'Days until' KES('invoke', newYear, 'toString')':' KES('invoke', days, 'between', today, newYear)
say 'Is 2024 a leap year?' KES('invoke', KES('static', 'java.time.Year', 'of', 2024), 'isLeap'),
    '(a Java boolean comes back as 1 or 0)'
say '135 minutes as a Duration:' KES('invoke', KES('static', 'java.time.Duration', 'ofMinutes', 135), 'toString')

/* String.format takes Objects: box makes the Java numbers its %f and %d want. */
line = KES('static', 'java.lang.String', 'format', english, '%-8s|%8.3f|%,12d',,
           'Rexx', KES('box', 'double', 3.14159265), KES('box', 'long', 1234567890))
say 'String.format(''%-8s|%8.3f|%,12d'', ...) gives ['line']'
say KES('static', 'java.lang.String', 'format', 'Handles still live: %s', KES('handles'))
say 'Released:' KES('releaseAll')
