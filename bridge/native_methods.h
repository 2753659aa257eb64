#pragma once

#include <jni.h>

namespace kes {

// Binds the native methods of RexxAndJava, as found by `env`'s class
// loader, to this very library. A VM created from Rexx then reaches the
// bridge state of the Rexx program that created it, whatever file the
// Java side would have loaded. False, with nothing pending, when the class
// or one of its natives is missing; the Java side then loads the library
// itself.
bool registerNativeMethods(JNIEnv* env);

}  // namespace kes
