#include "jni_support.h"

#include "text_codec.h"

#include <atomic>
#include <cstdint>

namespace kes {

bool reportPendingException(JNIEnv* env) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

void throwJava(JNIEnv* env, const char* className, const char* message) {
    jclass cls = env->FindClass(className);
    if (cls != nullptr) {
        env->ThrowNew(cls, message);
        env->DeleteLocalRef(cls);
    }
}

namespace {

// One VM per process, ever, so one reference serves every thread.
jclass cachedClass(JNIEnv* env, std::atomic<jclass>& cache, const char* name) {
    jclass cls = cache.load(std::memory_order_acquire);
    if (cls != nullptr) {
        return cls;
    }
    jclass local = env->FindClass(name);
    if (local == nullptr) {
        return nullptr;
    }
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    if (global == nullptr) {
        return nullptr;
    }
    jclass expected = nullptr;
    if (!cache.compare_exchange_strong(expected, global, std::memory_order_acq_rel)) {
        env->DeleteGlobalRef(global);
        return expected;
    }
    return global;
}

std::atomic<jclass> stringClass{nullptr};
std::atomic<jclass> objectArrayClass{nullptr};
std::atomic<jclass> intArrayClass{nullptr};

}  // namespace

jclass javaStringClass(JNIEnv* env) { return cachedClass(env, stringClass, "java/lang/String"); }

jclass javaObjectArrayClass(JNIEnv* env) { return cachedClass(env, objectArrayClass, "[Ljava/lang/Object;"); }

jclass javaIntArrayClass(JNIEnv* env) { return cachedClass(env, intArrayClass, "[I"); }

jstring newJavaString(JNIEnv* env, const char* bytes, std::size_t length) {
    constexpr std::size_t kShort = 256;
    if (length <= kShort && isPlainAscii(bytes, length)) {
        jchar units[kShort];
        for (std::size_t i = 0; i < length; ++i) {
            units[i] = static_cast<unsigned char>(bytes[i]);
        }
        return env->NewString(units, static_cast<jsize>(length));
    }
    thread_local std::u16string units;
    utf8ToUtf16(bytes, length, units);
    if (units.size() > static_cast<std::size_t>(INT32_MAX)) {
        throwJava(env, "java/lang/OutOfMemoryError", "text too long for a Java string");
        return nullptr;
    }
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

bool javaStringBytes(JNIEnv* env, jstring string, std::string& out) {
    const jsize length = env->GetStringLength(string);
    // Modified UTF-8 takes one byte per character only for U+0001..U+007F,
    // which standard UTF-8 writes alike: then the VM can copy straight out.
    if (env->GetStringUTFLength(string) == length) {
        out.resize(static_cast<std::size_t>(length) + 1);
        env->GetStringUTFRegion(string, 0, length, &out[0]);
        out.resize(static_cast<std::size_t>(length));
        return !env->ExceptionCheck();
    }
    thread_local std::u16string units;
    units.resize(static_cast<std::size_t>(length));
    env->GetStringRegion(string, 0, length, reinterpret_cast<jchar*>(&units[0]));
    if (env->ExceptionCheck()) {
        return false;
    }
    utf16ToUtf8(units.data(), units.size(), out);
    return true;
}

}  // namespace kes
