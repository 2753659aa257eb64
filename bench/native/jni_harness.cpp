// The Java side of KES's floor: the JNI work of one KES call, done directly
// from a native loop that never returns to Java, as a Rexx-first program's
// thread never does. Per call: the String[2] array, two strings widened
// from Rexx bytes, CallObjectMethod on a method that answers args[0], and
// that answer turned back into bytes in a 256-byte result buffer.
//
//   jni_harness CLASSPATH CALLS REPS
//
// Prints "RESULT name value" lines for bench/run.sh: the floor with each
// local reference deleted (the sequence KES used to make, kept as the old
// reference point), the same with a local frame per call, and the new
// floor: the cheapest exchange of the same strings, through a direct
// buffer, with no Java object made by native code.
#include <jni.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Harness {
    JNIEnv* env;
    jclass stringClass;
    jobject target;
    jmethodID method;
    jmethodID direct = nullptr;
    jobject buffer = nullptr;  // a direct ByteBuffer over `io`
    char* io = nullptr;
};

void putInt(char* at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    at[0] = static_cast<char>(u >> 24);
    at[1] = static_cast<char>(u >> 16);
    at[2] = static_cast<char>(u >> 8);
    at[3] = static_cast<char>(u);
}

std::int32_t getInt(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::int32_t>((std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                     (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]});
}

bool directCall(const Harness& h, char* result, std::size_t& resultLength) {
    putInt(h.io, 3);
    putInt(h.io + 4, 3);
    std::memcpy(h.io + 8, "abcdef", 6);
    const jint length = h.env->CallIntMethod(h.target, h.direct, h.buffer);
    if (h.env->ExceptionCheck() || length < 0 || length >= 256 || getInt(h.io) != length) {
        return false;
    }
    std::memcpy(result, h.io + 4, static_cast<std::size_t>(length));
    resultLength = static_cast<std::size_t>(length);
    return true;
}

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

// The gateway's own sequence of JNI calls, to tell what its extra calls
// cost: a pending-exception check on entry and on exit, a local frame, a
// check after each element is stored and after the answer's bytes are
// read. Each flag drops one of those extras.
struct Replica {
    bool entryExitChecks;
    bool elementChecks;
    bool readCheck;
    bool frame;
};

template <const Replica& R>
bool replicaCall(const Harness& h, char* result, std::size_t& resultLength) {
    JNIEnv* env = h.env;
    if (R.entryExitChecks && env->ExceptionCheck()) {
        return false;
    }
    if (R.frame && env->PushLocalFrame(8) != 0) {
        return false;
    }
    bool ok = false;
    jobjectArray array = env->NewObjectArray(2, h.stringClass, nullptr);
    if (array != nullptr) {
        static const char* const bytes[2] = {"abc", "def"};
        ok = true;
        for (int i = 0; i < 2 && ok; ++i) {
            jstring s = fromRexx(env, bytes[i], 3);
            env->SetObjectArrayElement(array, i, s);
            env->DeleteLocalRef(s);
            ok = !(R.elementChecks && env->ExceptionCheck());
        }
        auto answer = ok ? static_cast<jstring>(env->CallObjectMethod(h.target, h.method, array)) : nullptr;
        ok = answer != nullptr && !env->ExceptionCheck();
        if (ok) {
            const jsize length = env->GetStringLength(answer);
            ok = env->GetStringUTFLength(answer) == length && length < 256;
            if (ok) {
                env->GetStringUTFRegion(answer, 0, length, result);
                resultLength = static_cast<std::size_t>(length);
                ok = !(R.readCheck && env->ExceptionCheck());
            }
        }
        if (!R.frame) {
            env->DeleteLocalRef(answer);
            env->DeleteLocalRef(array);
        }
    }
    if (R.entryExitChecks && env->ExceptionCheck()) {
        ok = false;
    }
    if (R.frame) {
        env->PopLocalFrame(nullptr);
    }
    return ok;
}

constexpr Replica kGateway{true, true, true, true};
constexpr Replica kNoEntryExit{false, true, true, true};
constexpr Replica kNoExtraChecks{false, false, false, true};
constexpr Replica kNoFrame{true, true, true, false};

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

// A global reference to a new object of `className`, made with the
// constructor `signature` and `arg`, and its javaCallKES.
bool makeTarget(JNIEnv* env, const char* className, const char* signature, jobject arg, Harness& h) {
    jclass cls = env->FindClass(className);
    if (cls == nullptr) {
        return false;
    }
    jmethodID init = env->GetMethodID(cls, "<init>", signature);
    jobject object = init == nullptr ? nullptr : env->NewObject(cls, init, arg);
    h.method = env->GetMethodID(cls, "javaCallKES", "([Ljava/lang/String;)Ljava/lang/String;");
    h.target = object == nullptr ? nullptr : env->NewGlobalRef(object);
    return h.target != nullptr && h.method != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: jni_harness CLASSPATH CALLS REPS [LIBKESTRANE]\n");
        return 2;
    }
    const long calls = std::atol(argv[2]);
    const int reps = std::atoi(argv[3]);
    // With the library, the gateway's sequence is timed as well, and also
    // against the very Java object KES reaches (RexxAndJava, whose class
    // loads the library, and the handler behind it).
    const bool diagnose = argc == 5;
    std::string classPath = std::string("-Djava.class.path=") + argv[1];
    std::string library = std::string("-Dkestrane.library=") + (diagnose ? argv[4] : "");
    JavaVMOption options[2];
    options[0].optionString = &classPath[0];
    options[0].extraInfo = nullptr;
    options[1].optionString = &library[0];
    options[1].extraInfo = nullptr;
    JavaVMInitArgs vmArgs{};
    vmArgs.version = JNI_VERSION_1_8;
    vmArgs.nOptions = diagnose ? 2 : 1;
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
    if (!makeTarget(env, "com/ostvik/kes/bench/Target", "()V", nullptr, h)) {
        env->ExceptionDescribe();
        return 1;
    }
    // Warm up every variant so the JIT has compiled the Java method.
    const long warm = std::max(calls / 10, 1000L);
    nsPerCall(h, warm, 1, oneCall);
    nsPerCall(h, warm, 1, replicaCall<kGateway>);
    std::printf("RESULT jni_ns %.6g\n", nsPerCall(h, calls, reps, oneCall));
    std::printf("RESULT jni_frame_ns %.6g\n", nsPerCall(h, calls, reps, oneFramedCall));
    {
        static char io[4096];
        jclass cls = env->GetObjectClass(h.target);
        h.direct = env->GetMethodID(cls, "javaCallKESDirect", "(Ljava/nio/ByteBuffer;)I");
        h.io = io;
        h.buffer = env->NewGlobalRef(env->NewDirectByteBuffer(io, sizeof io));
        if (h.direct == nullptr || h.buffer == nullptr) {
            env->ExceptionDescribe();
            return 1;
        }
        nsPerCall(h, warm, 1, directCall);
        std::printf("RESULT jni_direct_ns %.6g\n", nsPerCall(h, calls, reps, directCall));
    }
    if (diagnose) {
        const long fewer = std::max(calls / 4, 1000L);
        std::printf("RESULT replica_ns %.6g\n", nsPerCall(h, fewer, reps, replicaCall<kGateway>));
        std::printf("RESULT replica_no_entry_exit_ns %.6g\n", nsPerCall(h, fewer, reps, replicaCall<kNoEntryExit>));
        std::printf("RESULT replica_no_extra_checks_ns %.6g\n",
                    nsPerCall(h, fewer, reps, replicaCall<kNoExtraChecks>));
        std::printf("RESULT replica_no_frame_ns %.6g\n", nsPerCall(h, fewer, reps, replicaCall<kNoFrame>));
        Harness bridge = h;
        jclass handlerClass = env->FindClass("com/ostvik/kes/bench/EchoHandler");
        jobject handler = handlerClass == nullptr ? nullptr
                          : env->NewObject(handlerClass, env->GetMethodID(handlerClass, "<init>", "()V"));
        if (handler == nullptr || !makeTarget(env, "com/ostvik/kes/engines/rexx/RexxAndJava",
                                              "(Lcom/ostvik/kes/engines/rexx/KesHandler;)V", handler, bridge)) {
            env->ExceptionDescribe();
            return 1;
        }
        nsPerCall(bridge, warm, 1, replicaCall<kGateway>);
        std::printf("RESULT replica_bridge_ns %.6g\n", nsPerCall(bridge, fewer, reps, replicaCall<kGateway>));
    }
    return 0;
}
