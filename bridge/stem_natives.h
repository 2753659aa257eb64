// The command set's reach into the calling Rexx program's variables: whole
// stems set and read through the variable pool, in bulk, during a KES call
// on its own thread. The natives belong to the Java class
// com.ostvik.kes.engines.rexx.commands.Stems.
#pragma once

#include <jni.h>

namespace kes {

// Binds the natives to this library for a VM created from Rexx; a Java
// program's VM finds them by name in the library it loaded. False when
// the class or the binding is missing (the stem commands then fail alone).
bool registerStemNatives(JNIEnv* env);

}  // namespace kes
