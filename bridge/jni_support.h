// Small JNI helpers shared by the gateway and the native methods.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>

namespace kes {

// One local frame per call: whatever a call creates is gone when it
// returns, by whichever path. A Rexx program that created the VM never
// returns to Java, so without it every KES call would leak references.
class LocalFrame {
public:
    LocalFrame(JNIEnv* env, jint capacity) : env_(env), pushed_(env->PushLocalFrame(capacity) == 0) {}
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    ~LocalFrame() {
        if (pushed_) {
            env_->PopLocalFrame(nullptr);
        }
    }
    bool pushed() const { return pushed_; }

private:
    JNIEnv* env_;
    bool pushed_;
};

// If a Java exception is pending: print it on the VM's error channel, clear
// it and answer true. The one place where a Java failure becomes ours.
bool reportPendingException(JNIEnv* env);

// Throws a new exception of `className` with `message` into the calling Java code.
void throwJava(JNIEnv* env, const char* className, const char* message);

// java.lang.String, Object[] and int[] as global references, looked up once
// for the VM.
jclass javaStringClass(JNIEnv* env);
jclass javaObjectArrayClass(JNIEnv* env);
jclass javaIntArrayClass(JNIEnv* env);

// A Java string from Rexx bytes (counted, UTF-8). Null with an exception
// pending when the VM could not make it.
jstring newJavaString(JNIEnv* env, const char* bytes, std::size_t length);

// The UTF-8 bytes of a Java string into `out`. False with an exception
// pending when the VM could not hand them over.
bool javaStringBytes(JNIEnv* env, jstring string, std::string& out);

}  // namespace kes
