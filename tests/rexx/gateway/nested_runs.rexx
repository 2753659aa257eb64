/* Java running Rexx on the thread of the Rexx program that called it:
   sources that fail while being parsed, and sources with no clause, fail or
   return nothing there, and the outer program and its VM go on. Each row
   runs one source nested through the built-in command set, then makes one
   more KES call. */
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
jar = value('KES_JAR', , 'ENVIRONMENT')
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT'),
    '--enable-native-access=ALL-UNNAMED -XX:-StackTraceInThrowable', 'ENVIRONMENT'
call KesLoadJava jar
rexx = KES('static', 'com.ostvik.kes.engines.rexx.Rexx', 'create')
raw = KES('new', 'com.ostvik.kes.engines.rexx.RexxAndJava')
call KES 'invoke', raw, 'jniRegisterKES'
sources = 'say ( |x = 1 + |do forever|return 1; never: say (|/* open| |;|/* */|-- comment'
do while sources <> ''
   parse var sources source '|' sources
   call nested source
   say left('', 28) 'next:' KES('static', 'java.lang.Math', 'max', 3, 7)
end
call nested "return 'inner' 6 * 7"
call nested 'return 1 + a'
call nested 'x = 1' || '00'x || '; return x'
/* Through the Rexx API a failed run is a RexxException, so error 40 here. */
none = KES('array', 'String')
call api 'say ('
call api '/**/'
say 'last:' KES('invoke', rexx, 'run', 'return 6 * 7', none)
exit 0

api: procedure expose rexx none
   parse arg source
   signal on syntax name apiRefused
   r = KES('invoke', rexx, 'call', source, none)
   say left('['source']', 28) 'api:' KES('invoke', r, 'isPresent')
   return
apiRefused:
   say left('['source']', 28) 'error' rc':' KES('exception')
   return

/* The raw method answers the result, or Java null (an empty string here)
   for a failed run or one that returned nothing. */
nested: procedure expose raw
   parse arg source
   shown = left('['translate(source, '.', '00'x)']', 28)
   signal on syntax name refused
   r = KES('invoke', raw, 'jniRexxStart', source, .null)
   say shown 'raw:' r 'null:' KES('wasNull')
   return
refused:
   say shown 'error' rc':' KES('exception')
   return
