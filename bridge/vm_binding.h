// How each build reaches the VM's two invocation functions.
//
// JNI 1.2 build: libjvm.so is found and bound at the first call, the way the
// VM vendor's loader stub did it elsewhere: "JVMDLL", else JAVA_HOME, else the
// `java` found along PATH. A library or function that cannot be found gives
// one message on standard error and a negative result.
//
// JNI 1.1 build: libjvm.so is linked at load time, and the JDK 1.1
// initialisation record, which modern VMs refuse, is translated by our own
// adapter (jdk11_invocation.h).
#pragma once

#include <jni.h>

namespace kes {

jint vmGetDefaultJavaVMInitArgs(void* args);
jint vmCreateJavaVM(JavaVM** vm, JNIEnv** env, void* args);

}  // namespace kes
