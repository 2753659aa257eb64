// The record of the connection between Rexx and a Java VM.
//
// Everything Rexx does in Regina is per thread (each thread has its own
// interpreter and its own function registrations), and a JNIEnv is valid on
// its own thread only, so each thread keeps its own BridgeState: a Rexx
// program that created a VM, or a Java thread running Rexx, never sees, and
// never calls through, another thread's JNIEnv. In a Rexx host there is one
// interpreter thread, hence one state for the process.
#pragma once

#include <jni.h>

namespace kes {

struct BridgeSlot {
    JavaVM* jvm = nullptr;           // created by KesLoadJava; null when Java came first
    JNIEnv* env = nullptr;           // every call into Java goes through it
    jobject target = nullptr;        // the RexxAndJava object KES reaches
    jmethodID callMethod = nullptr;  // its javaCallKES
    jobject targetGlobalRef = nullptr;  // made by jniInitialize4Rexx, never deleted

    bool inUse() const { return jvm != nullptr || env != nullptr; }
    bool bound() const { return env != nullptr && target != nullptr && callMethod != nullptr; }
};

struct BridgeState {
    BridgeSlot active;  // what every operation uses
    BridgeSlot parked;  // a VM set aside by KesUnloadJava or KesDropFuncs
};

// The calling thread's state; all null until something fills it.
BridgeState& bridgeState();

// Moves the active slot into the parked slot, replacing it, and empties the
// active slot. There is no test: parking an empty slot loses a parked VM.
int parkBridgeState();

// Copies the parked slot back into the active slot; the parked copy stays.
void restoreBridgeState();

}  // namespace kes
