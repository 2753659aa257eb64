/* The class path a new VM gets, as the VM itself reports java.class.path:
   argument 1, else CLASSPATH, else empty; the 1023-byte limits on each;
   argument 2, which orders the JNI 1.1 build's assembly and which the JNI
   1.2 build ignores. "boot" puts the bridge's own classes on the boot class
   path, so a row can give the VM any class path and still ask it. */
parse source . . me
address system 'regina "'left(me, lastpos('/', me))'table.rex"' me
exit rc

/* cases:
no argument, no CLASSPATH: boot load cp
no argument, CLASSPATH: set(CLASSPATH,test) load cp
omitted argument, CLASSPATH: set(CLASSPATH,test) load(omit) cp
empty argument, CLASSPATH: set(CLASSPATH,test) load(empty) cp
empty argument, empty CLASSPATH: boot set(CLASSPATH,empty) load(empty) cp
argument beats CLASSPATH: set(CLASSPATH,missing) load(test) cp
omitted argument 1 with argument 2: set(CLASSPATH,test) load(omit,P) cp
empty argument 1 with argument 2: set(CLASSPATH,test) load(empty,p) cp
argument cut at its NUL: load(nul) cp
argument of 1022 bytes: boot load(pad1022) cp
argument of 1023 bytes: boot load(pad1023) cp
argument of 1024 bytes: boot load(pad1024) by load(test) cp
CLASSPATH of 1022 bytes: boot set(CLASSPATH,pad1022) load cp
CLASSPATH of 1023 bytes: boot set(CLASSPATH,pad1023) load cp
CLASSPATH of 1024 bytes: boot set(CLASSPATH,pad1024) load load(empty) load(test) cp
CLASSPATH of 100000 bytes: boot set(CLASSPATH,pad100000) load by
order P: load(test,P) cp
order p and more: load(test,perhaps) cp
order A: load(test,A) cp
order a and more: load(test,after) cp
order empty: load(test,empty) cp
order neither A nor P: load(test,x) load(test,1) load(test,-) by load(test,P) cp
too long beats a bad order: boot load(pad1024,x) load(pad1023,x) load(pad1023,a) load(pad1022,p) cp
*/
