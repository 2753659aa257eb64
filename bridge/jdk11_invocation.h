// A JDK 1.1 invocation interface of our own. Modern VMs refuse the 1.1
// initialisation record, so the JNI 1.1 build fills this record as it always
// did and the adapter translates it into a JavaVMInitArgs.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <cstdio>

namespace kes {

// Field order as in JDK 1.1.2.
struct JDK1_1InitArgs {
    jint version;
    char** properties;  // "name=value" texts, null-terminated; may be null
    jint checkSource;
    jint nativeStackSize;  // 0: the VM's own
    jint javaStackSize;    // 0: the VM's own
    jint minHeapSize;      // 0: the VM's own
    jint maxHeapSize;      // 0: the VM's own
    jint verifyMode;
    char* classpath;
    jint (*vfprintf)(FILE* fp, const char* format, va_list args);
    void (*exit)(jint code);
    void (*abort)();
    jint enableClassGC;
    jint enableVerboseGC;
    jint disableAsyncGC;
    jint verbose;
    jboolean debugging;
    jint debugPort;
};

// Fills `args` with the defaults; answers JNI_EVERSION unless its version is
// JNI_VERSION_1_1. The default class path is empty: a modern VM keeps its
// own classes in its runtime image, not on a class path.
jint jdk11GetDefaultJavaVMInitArgs(JDK1_1InitArgs* args);

// Creates the VM described by `args` through the linked JNI_CreateJavaVM.
jint jdk11CreateJavaVM(JavaVM** vm, JNIEnv** env, JDK1_1InitArgs* args);

}  // namespace kes
