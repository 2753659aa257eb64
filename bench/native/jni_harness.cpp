// The Java side of KES's floor: the JNI work of one KES call, done directly
// from a native loop that never returns to Java, as a Rexx-first program's
// thread never does. Per call: the String[2] array, two strings widened
// from Rexx bytes, CallObjectMethod on a method that answers args[0], and
// that answer turned back into bytes in a 256-byte result buffer.
//
//   jni_harness CLASSPATH CALLS REPS
//
// Prints "RESULT name value" lines for bench/run.sh: the floor with each
// local reference deleted, and the same with a local frame per call.
#include <jni.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Harness {
    JNIEnv* env;
    jclass stringClass;
    jobject target;
    jmethodID method;
};

jstring fromRexx(JNIEnv* env, const char* bytes, std::size_t length) {
    jchar units[256];
    for (std::size_t i = 0; i < length; ++i) {
        units[i] = static_cast<unsigned char>(bytes[i]);
    }
    return env->NewString(units, static_cast<jsize>(length));
}

// One call's work; false when Java failed.
bool oneCall(const Harness& h, char* result, std::size_t& resultLength) {
    JNIEnv* env = h.env;
    jobjectArray array = env->NewObjectArray(2, h.stringClass, nullptr);
    if (array == nullptr) {
        return false;
    }
    jstring a = fromRexx(env, "abc", 3);
    env->SetObjectArrayElement(array, 0, a);
    env->DeleteLocalRef(a);
    jstring b = fromRexx(env, "def", 3);
    env->SetObjectArrayElement(array, 1, b);
    env->DeleteLocalRef(b);
    auto answer = static_cast<jstring>(env->CallObjectMethod(h.target, h.method, array));
    env->DeleteLocalRef(array);
    if (answer == nullptr || env->ExceptionCheck()) {
        return false;
    }
    const jsize length = env->GetStringLength(answer);
    if (env->GetStringUTFLength(answer) != length || length >= 256) {
        return false;
    }
    env->GetStringUTFRegion(answer, 0, length, result);
    resultLength = static_cast<std::size_t>(length);
    env->DeleteLocalRef(answer);
    return true;
}

bool oneFramedCall(const Harness& h, char* result, std::size_t& resultLength) {
    if (h.env->PushLocalFrame(8) != 0) {
        return false;
    }
    const bool ok = oneCall(h, result, resultLength);
    h.env->PopLocalFrame(nullptr);
    return ok;
}

template <typename Call>
double nsPerCall(const Harness& h, long calls, int reps, Call call) {
    char result[256];
    std::size_t length = 0;
    double best = 1e300;
    for (int r = 0; r < reps; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (long i = 0; i < calls; ++i) {
            if (!call(h, result, length) || length != 3 || std::memcmp(result, "abc", 3) != 0) {
                std::fprintf(stderr, "jni_harness: the call failed\n");
                h.env->ExceptionDescribe();
                std::exit(1);
            }
        }
        const std::chrono::duration<double, std::nano> t = std::chrono::steady_clock::now() - t0;
        best = std::min(best, t.count() / static_cast<double>(calls));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: jni_harness CLASSPATH CALLS REPS\n");
        return 2;
    }
    const long calls = std::atol(argv[2]);
    const int reps = std::atoi(argv[3]);
    std::string option = std::string("-Djava.class.path=") + argv[1];
    JavaVMOption options[1];
    options[0].optionString = &option[0];
    options[0].extraInfo = nullptr;
    JavaVMInitArgs vmArgs{};
    vmArgs.version = JNI_VERSION_1_8;
    vmArgs.nOptions = 1;
    vmArgs.options = options;
    vmArgs.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &vmArgs) != JNI_OK) {
        std::fprintf(stderr, "jni_harness: cannot create the VM\n");
        return 1;
    }
    Harness h{env, nullptr, nullptr, nullptr};
    h.stringClass = static_cast<jclass>(env->NewGlobalRef(env->FindClass("java/lang/String")));
    jclass cls = env->FindClass("com/ostvik/kes/bench/Target");
    if (cls == nullptr) {
        env->ExceptionDescribe();
        return 1;
    }
    jobject target = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    h.target = env->NewGlobalRef(target);
    h.method = env->GetMethodID(cls, "javaCallKES", "([Ljava/lang/String;)Ljava/lang/String;");
    if (h.target == nullptr || h.method == nullptr) {
        env->ExceptionDescribe();
        return 1;
    }
    // Warm up both variants so the JIT has compiled the Java method.
    nsPerCall(h, std::max(calls / 5, 1000L), 1, oneCall);
    nsPerCall(h, std::max(calls / 5, 1000L), 1, oneFramedCall);
    std::printf("RESULT jni_ns %.6g\n", nsPerCall(h, calls, reps, oneCall));
    std::printf("RESULT jni_frame_ns %.6g\n", nsPerCall(h, calls, reps, oneFramedCall));
    return 0;
}
