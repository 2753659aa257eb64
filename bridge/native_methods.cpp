// The native methods of com.ostvik.kes.engines.rexx.RexxAndJava: Java binds
// its object as KES's target, registers the functions Rexx may call, and
// runs Rexx source in store.
#include "../rexxpkg/function_tables.h"
#include "../rexxpkg/saa.h"
#include "bridge_state.h"
#include "image_cache.h"
#include "jni_support.h"
#include "native_methods.h"
#include "signals.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kes;

constexpr const char* kCallMethodName = "javaCallKES";
constexpr const char* kCallMethodSignature = "([Ljava/lang/String;)Ljava/lang/String;";

// Classes whose javaCallKES was found, each with its method ID. A program
// runs Rexx through one or two classes, so a handful of entries, written
// once and never replaced, spare every run the VM's symbol lookup.
struct KnownCallMethod {
    jclass cls;  // a global reference
    jmethodID method;
};
constexpr std::size_t kKnownClasses = 8;
std::atomic<const KnownCallMethod*> knownCallMethods[kKnownClasses];

void rememberCallMethod(JNIEnv* env, jclass cls, jmethodID method) {
    for (auto& entry : knownCallMethods) {
        if (entry.load(std::memory_order_acquire) != nullptr) {
            continue;
        }
        auto global = static_cast<jclass>(env->NewGlobalRef(cls));
        if (global == nullptr) {
            return;
        }
        auto* known = new KnownCallMethod{global, method};
        const KnownCallMethod* expected = nullptr;
        if (entry.compare_exchange_strong(expected, known, std::memory_order_acq_rel)) {
            return;
        }
        env->DeleteGlobalRef(global);
        delete known;
    }
}

// The method ID of javaCallKES on `object`'s class; null, with a clear Java
// exception thrown, when the class has none.
jmethodID findCallMethod(JNIEnv* env, jobject object, const char* caller) {
    jclass cls = env->GetObjectClass(object);
    for (const auto& entry : knownCallMethods) {
        const KnownCallMethod* known = entry.load(std::memory_order_acquire);
        if (known == nullptr) {
            break;
        }
        if (env->IsSameObject(cls, known->cls)) {
            env->DeleteLocalRef(cls);
            return known->method;
        }
    }
    jmethodID method = env->GetMethodID(cls, kCallMethodName, kCallMethodSignature);
    if (method == nullptr) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        const std::string message = std::string(caller) +
                                    "(): the calling object's class has no method String javaCallKES(String[])";
        throwJava(env, "java/lang/IllegalArgumentException", message.c_str());
        return nullptr;
    }
    rememberCallMethod(env, cls, method);
    env->DeleteLocalRef(cls);
    return method;
}

// A copy, in the interpreter's memory, of a Java string's UTF-8 bytes and a NUL.
bool copyForRexx(JNIEnv* env, jstring text, RexxMemory& copy, ULONG& length) {
    std::size_t n = 0;
    auto place = [&copy](std::size_t size) {
        copy = RexxMemory(size + 1);
        return copy.get();
    };
    if (javaStringInto(env, text, place, n)) {
        length = static_cast<ULONG>(n);
        return true;
    }
    if (!env->ExceptionCheck()) {
        throwJava(env, "java/lang/OutOfMemoryError", "jniRexxStart(): the interpreter has no memory for a copy");
    }
    return false;
}

// Everything one run hands to the interpreter, released when it ends.
struct RunInput {
    RexxMemory source;
    ULONG sourceLength = 0;
    std::vector<RexxMemory> argCopies;
    RexxMemory argVector;  // count RXSTRINGs; none when there are no arguments
    jsize count = 0;

    PRXSTRING args() const { return reinterpret_cast<PRXSTRING>(argVector.get()); }
};

bool prepareRun(JNIEnv* env, jstring source, jobjectArray args, RunInput& in) {
    if (source == nullptr) {
        throwJava(env, "java/lang/NullPointerException", "jniRexxStart(): the Rexx source is null");
        return false;
    }
    jclass stringClass = javaStringClass(env);
    if (stringClass == nullptr) {
        return false;
    }
    // The Java declarations are the Java half's; a loose one can hand over anything.
    if (!env->IsInstanceOf(source, stringClass)) {
        throwJava(env, "java/lang/IllegalArgumentException", "jniRexxStart(): the Rexx source is not a String");
        return false;
    }
    if (!copyForRexx(env, source, in.source, in.sourceLength)) {
        return false;
    }
    if (args != nullptr) {
        jclass arrayClass = javaObjectArrayClass(env);
        if (arrayClass == nullptr) {
            return false;
        }
        if (!env->IsInstanceOf(args, arrayClass)) {
            throwJava(env, "java/lang/IllegalArgumentException", "jniRexxStart(): the arguments are not an array");
            return false;
        }
    }
    in.count = args == nullptr ? 0 : env->GetArrayLength(args);
    if (in.count == 0) {
        return true;
    }
    in.argVector = RexxMemory(sizeof(RXSTRING) * static_cast<std::size_t>(in.count));
    if (!in.argVector) {
        throwJava(env, "java/lang/OutOfMemoryError", "jniRexxStart(): the interpreter has no memory for arguments");
        return false;
    }
    in.argCopies.resize(static_cast<std::size_t>(in.count));
    for (jsize i = 0; i < in.count; ++i) {
        RXSTRING& slot = in.args()[i];
        slot.strptr = nullptr;
        slot.strlength = 0;
        jobject element = env->GetObjectArrayElement(args, i);
        if (env->ExceptionCheck()) {
            return false;
        }
        if (element == nullptr) {
            continue;  // omitted, and still counted
        }
        if (!env->IsInstanceOf(element, stringClass)) {
            env->DeleteLocalRef(element);
            const std::string message =
                "jniRexxStart(): argument " + std::to_string(i) + " is not a String";
            throwJava(env, "java/lang/IllegalArgumentException", message.c_str());
            return false;
        }
        // Each element goes as soon as it is copied, so an array of any
        // size fits the method's local references.
        const bool copied = copyForRexx(env, static_cast<jstring>(element), in.argCopies[i], slot.strlength);
        env->DeleteLocalRef(element);
        if (!copied) {
            return false;
        }
        slot.strptr = in.argCopies[i].get();
    }
    return true;
}

// Puts back what the thread had bound before a run, unless the run bound an
// object for good (jniInitialize4Rexx), which then stays. A binding parked
// during the run must not keep this run's local reference either.
void restoreBinding(const BridgeSlot& before, jobject runTarget) {
    BridgeState& state = bridgeState();
    const bool boundForGood = state.active.targetGlobalRef != before.targetGlobalRef &&
                              state.active.target == state.active.targetGlobalRef;
    if (!boundForGood) {
        state.active = before;
    }
    if (state.parked.target == runTarget) {
        state.parked.target = state.parked.targetGlobalRef;
    }
}

struct RunOutcome {
    APIRET rc = 0;
    bool hasResult = false;
    jstring result = nullptr;
};

// The run behind both jniRexxStart and the Java API's status-reporting run,
// which also reuses tokenised images. False when bad input was refused with
// a Java exception.
bool runRexx(JNIEnv* env, jobject self, jstring source, jobjectArray args, bool reuseImage, RunOutcome& out) {
    RunInput in;
    if (!prepareRun(env, source, args, in)) {
        return false;
    }
    jmethodID callMethod = findCallMethod(env, self, "jniRexxStart");
    if (callMethod == nullptr) {
        return false;
    }
    enterReginaFromJava();

    // Bind for this thread only, and put back what was bound before: a run
    // nested in a KES call leaves the outer program's target in place, and
    // this method's local reference never outlives it.
    BridgeSlot& active = bridgeState().active;
    const BridgeSlot before = active;
    active.env = env;
    active.target = self;
    active.callMethod = callMethod;

    RXSTRING instore[2] = {{in.sourceLength, in.source.get()}, {0, nullptr}};
    const TokenisedImage cached = reuseImage ? findImage(in.source.get(), in.sourceLength) : nullptr;
    if (cached) {
        instore[1] = {cached->size(), const_cast<char*>(cached->data())};
    }
    RXSTRING result{0, nullptr};
    SHORT returnCode = 0;
    const auto started = std::chrono::steady_clock::now();
    out.rc = RexxStart(static_cast<LONG>(in.count), in.count > 0 ? in.args() : nullptr, "Kestrane", instore,
                       nullptr, RXSUBROUTINE, nullptr, &returnCode, &result);

    restoreBinding(before, self);
    // A command runs a child process to its end, which takes far longer
    // than this; a run any shorter cannot have touched SIGPIPE, and is
    // spared the system call that looks.
    constexpr auto kShortestCommand = std::chrono::microseconds(20);
    leaveReginaToJava(std::chrono::steady_clock::now() - started >= kShortestCommand);
    if (!cached) {
        RexxMemory image = RexxMemory::adopt(instore[1].strptr);
        if (reuseImage && out.rc == 0 && image) {
            keepImage(in.source.get(), in.sourceLength, image.get(), instore[1].strlength);
        }
    }
    RexxMemory resultBlock = RexxMemory::adopt(result.strptr);

    if (out.rc != 0 || result.strptr == nullptr) {
        return true;
    }
    out.hasResult = true;
    out.result = newJavaString(env, result.strptr, result.strlength);
    return out.result != nullptr;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniInitialize4Rexx(JNIEnv* env, jobject self) {
    // An object KES could never call is not bound: the exception thrown
    // here says why, and KesInvokedBy keeps telling the truth.
    jmethodID callMethod = findCallMethod(env, self, "jniInitialize4Rexx");
    if (callMethod == nullptr) {
        return 1;
    }
    jobject global = env->NewGlobalRef(self);
    if (global == nullptr) {
        return 1;
    }
    BridgeSlot& active = bridgeState().active;
    active.targetGlobalRef = global;
    active.target = global;
    active.env = env;
    active.callMethod = callMethod;
    return 1;
}

JNIEXPORT jint JNICALL Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniRegisterKES(JNIEnv*, jobject) {
    enterReginaFromJava();
    for (const FunctionRow& f : javaSideFunctionTable) {
        RexxRegisterFunctionExe(f.name, f.entry);
    }
    return 1;
}

JNIEXPORT jstring JNICALL Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniRexxStart(JNIEnv* env, jobject self,
                                                                                   jstring source,
                                                                                   jobjectArray args) {
    RunOutcome out;
    if (!runRexx(env, self, source, args, false, out)) {
        return nullptr;
    }
    return out.result;
}

JNIEXPORT jint JNICALL Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniRexxDidRexxTerminate(JNIEnv*, jobject) {
    return 1;
}

JNIEXPORT jint JNICALL Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniRexxWaitForTermination(JNIEnv*, jobject) {
    return 1;
}

}  // extern "C"

extern "C" {

// The run behind the Java API: jniRexxStart's contract cannot tell a failed
// run from one that returned nothing, so this one also reports, in
// status[0], the interpreter's return code (0, or a negative Rexx error
// number) and, in status[1], whether a result came back.
JNIEXPORT jstring JNICALL Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniRexxRun(JNIEnv* env, jobject self,
                                                                                 jstring source,
                                                                                 jobjectArray args,
                                                                                 jintArray status) {
    jclass intArray = javaIntArrayClass(env);
    if (intArray == nullptr) {
        return nullptr;
    }
    if (status == nullptr || !env->IsInstanceOf(status, intArray) || env->GetArrayLength(status) < 2) {
        throwJava(env, "java/lang/IllegalArgumentException", "jniRexxRun(): status must be an int[] of two elements");
        return nullptr;
    }
    RunOutcome out;
    if (!runRexx(env, self, source, args, true, out)) {
        return nullptr;
    }
    const jint report[2] = {static_cast<jint>(static_cast<LONG>(out.rc)), out.hasResult ? 1 : 0};
    env->SetIntArrayRegion(status, 0, 2, report);
    return out.result;
}

}  // extern "C"

namespace kes {

bool registerNativeMethods(JNIEnv* env) {
    const JNINativeMethod methods[] = {
        {const_cast<char*>("jniInitialize4Rexx"), const_cast<char*>("()I"),
         reinterpret_cast<void*>(Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniInitialize4Rexx)},
        {const_cast<char*>("jniRegisterKES"), const_cast<char*>("()I"),
         reinterpret_cast<void*>(Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniRegisterKES)},
        {const_cast<char*>("jniRexxStart"), const_cast<char*>("(Ljava/lang/String;[Ljava/lang/String;)Ljava/lang/String;"),
         reinterpret_cast<void*>(Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniRexxStart)},
        {const_cast<char*>("jniRexxDidRexxTerminate"), const_cast<char*>("()I"),
         reinterpret_cast<void*>(Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniRexxDidRexxTerminate)},
        {const_cast<char*>("jniRexxWaitForTermination"), const_cast<char*>("()I"),
         reinterpret_cast<void*>(Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniRexxWaitForTermination)},
        {const_cast<char*>("jniRexxRun"),
         const_cast<char*>("(Ljava/lang/String;[Ljava/lang/String;[I)Ljava/lang/String;"),
         reinterpret_cast<void*>(Java_com_ostvik_kes_engines_rexx_RexxAndJava_jniRexxRun)},
    };
    jclass cls = env->FindClass("com/ostvik/kes/engines/rexx/RexxAndJava");
    if (cls == nullptr) {
        env->ExceptionClear();
        return false;
    }
    const bool registered =
        env->RegisterNatives(cls, methods, static_cast<jint>(sizeof methods / sizeof methods[0])) == 0;
    if (!registered) {
        env->ExceptionClear();
    }
    env->DeleteLocalRef(cls);
    return registered;
}

}  // namespace kes
