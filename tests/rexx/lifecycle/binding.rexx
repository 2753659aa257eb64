/* Finding the VM library. The JNI 1.2 build binds it at the first
   KesLoadJava: JVMDLL, else under JAVA_HOME, else from the java along PATH;
   a library or function it cannot find gives one message of its own and
   "-995". The JNI 1.1 build is linked to its VM and reads none of these. */
parse source . . me
address system 'regina "'left(me, lastpos('/', me))'table.rex"' me
exit rc

/* cases:
JVMDLL names a missing file: set(JVMDLL,/nonexistent/libjvm.so) load(test) by load(test)
JVMDLL names a library without a VM: set(JVMDLL,notjvm) load(test) by
JVMDLL beats JAVA_HOME: set(JVMDLL,jvm) set(JAVA_HOME,/nonexistent) load(test) kes(prop,java.home)
JAVA_HOME without a VM: set(JAVA_HOME,/nonexistent) load(test)
java along PATH: set(PATH,jdkbin) set(JAVA_HOME,empty) load(test) kes(prop,java.home) getenv(JAVA_HOME)
nothing to find: set(PATH,/nonexistent) set(JAVA_HOME,empty) load(test) by
a failed binding can be retried: set(JVMDLL,/nonexistent/libjvm.so) load(test) set(JVMDLL,jvm) load(test) by kes(created)
*/
