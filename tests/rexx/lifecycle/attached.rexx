/* Java first: with the bridge attached from the Java side, KesInvokedBy
   answers "1", and KesLoadJava and KesUnloadJava refuse, leaving the
   binding as it was. The program below (attached.rex) runs inside a java
   process, through jniRexxStart. */
trace off
parse source . . me
here = left(me, lastpos('/', me))
java = value('JAVA_HOME', , 'ENVIRONMENT')'/bin/java'
cp = value('KES_TEST_CLASSPATH', , 'ENVIRONMENT')
/* Newer JDKs warn when the bridge loads its library; that is not ours to test. */
call value 'JAVA_TOOL_OPTIONS', value('JAVA_TOOL_OPTIONS', , 'ENVIRONMENT') '--enable-native-access=ALL-UNNAMED',,
   'ENVIRONMENT'
address system '"'java'" -cp "'cp'" AttachedProbe "'here'attached.rex"'
if rc <> 0 then say 'java exit code' rc
