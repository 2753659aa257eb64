// Small JNI helpers shared by the gateway and the native methods.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstring>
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

// What guardedJniEntry throws into Java for the C++ exception in flight:
// an OutOfMemoryError for std::bad_alloc, else an Error.
void throwForCppException(JNIEnv* env, const char* method) noexcept;

// Runs the body of native method `method`. The VM cannot take a C++
// exception: one that escapes becomes a Java exception of the calling code,
// and the method answers `fallback`.
template <typename Result, typename Body>
Result guardedJniEntry(JNIEnv* env, const char* method, Result fallback, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        throwForCppException(env, method);
        return fallback;
    }
}

// The VM `env` belongs to.
inline JavaVM* javaVmOf(JNIEnv* env) {
    JavaVM* vm = nullptr;
    return env->GetJavaVM(&vm) == JNI_OK ? vm : nullptr;
}

// java.lang.String, Object[] and int[] as global references, looked up once
// for the VM.
jclass javaStringClass(JNIEnv* env);
jclass javaObjectArrayClass(JNIEnv* env);
jclass javaIntArrayClass(JNIEnv* env);

// A Java string from Rexx bytes (counted, UTF-8). Null with an exception
// pending when the VM could not make it.
jstring newJavaString(JNIEnv* env, const char* bytes, std::size_t length);

namespace detail {
// The UTF-8 bytes of a string that is not plain ASCII, in per-thread
// scratch memory valid until the thread's next call; null with an
// exception pending when the VM could not hand them over.
const std::string* utf8OfJavaString(JNIEnv* env, jstring string, jsize units);
void releaseLargeScratch();
}  // namespace detail

// Writes the UTF-8 bytes of `string` and a NUL into the buffer that
// `place(length)` hands out (room for length + 1 bytes, or null when there
// is none) and sets `length`. Plain ASCII, the common case, goes straight
// from the VM into that buffer. False when the VM failed (an exception is
// then pending) or `place` had no room.
template <typename Place>
bool javaStringInto(JNIEnv* env, jstring string, Place place, std::size_t& length) {
    const jsize units = env->GetStringLength(string);
    // Modified UTF-8 takes one byte per character only for U+0001..U+007F,
    // which standard UTF-8 writes alike.
    if (env->GetStringUTFLength(string) == units) {
        char* buffer = place(static_cast<std::size_t>(units));
        if (buffer == nullptr) {
            return false;
        }
        env->GetStringUTFRegion(string, 0, units, buffer);
        buffer[units] = '\0';
        length = static_cast<std::size_t>(units);
        return true;
    }
    const std::string* bytes = detail::utf8OfJavaString(env, string, units);
    if (bytes == nullptr) {
        return false;
    }
    char* buffer = place(bytes->size());
    if (buffer != nullptr) {
        std::memcpy(buffer, bytes->data(), bytes->size());
        buffer[bytes->size()] = '\0';
        length = bytes->size();
    }
    detail::releaseLargeScratch();
    return buffer != nullptr;
}

}  // namespace kes
