// What a failed KES leaves on standard error.
#pragma once

#include <jni.h>

namespace kes {

// Clears the Java exception pending after a failed KES; the VM prints it
// first, unless the calling thread has asked for quiet failures (the
// command set's `describe`, or KESTRANE_DESCRIBE=0 for the process).
void reportKesFailure(JNIEnv* env);

}  // namespace kes
