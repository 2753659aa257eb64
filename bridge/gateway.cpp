// KES: the one way from Rexx into Java.
#include "../rexxpkg/entry_points.h"
#include "../rexxpkg/saa.h"
#include "bridge_state.h"
#include "jni_support.h"

#include <climits>
#include <cstdio>

namespace {

enum class CallOutcome { answered, javaFailed, noMemory };

// Packs the arguments, calls javaCallKES and settles the result: the
// returned string, or no value. On javaFailed a Java exception is pending.
CallOutcome callJava(JNIEnv* env, const kes::BridgeSlot& slot, ULONG argc, PRXSTRING argv, PRXSTRING result) {
    using namespace kes;
    auto noValue = [result](CallOutcome outcome) {
        setNoValue(result);
        return outcome;
    };
    jclass stringClass = javaStringClass(env);
    if (stringClass == nullptr) {
        return noValue(CallOutcome::javaFailed);
    }
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(argc), stringClass, nullptr);
    if (array == nullptr) {
        return noValue(CallOutcome::javaFailed);
    }
    for (ULONG i = 0; i < argc; ++i) {
        // An omitted argument stays null; a present one, even empty, is a string.
        if (!isPresent(argv[i])) {
            continue;
        }
        jstring arg = newJavaString(env, argv[i].strptr, argv[i].strlength);
        if (arg == nullptr) {
            return noValue(CallOutcome::javaFailed);
        }
        // In range, and a String into a String[]: this cannot throw. The
        // call's local frame has room for every argument, so none is
        // deleted one by one.
        env->SetObjectArrayElement(array, static_cast<jsize>(i), arg);
    }
    auto returned = static_cast<jstring>(env->CallObjectMethod(slot.target, slot.callMethod, array));
    if (env->ExceptionCheck()) {
        return noValue(CallOutcome::javaFailed);
    }
    if (returned == nullptr) {
        return noValue(CallOutcome::answered);
    }
    std::size_t length = 0;
    if (javaStringInto(env, returned, [result](std::size_t n) { return resultBuffer(result, n); }, length)) {
        result->strlength = length;
        return CallOutcome::answered;
    }
    if (env->ExceptionCheck()) {
        return noValue(CallOutcome::javaFailed);
    }
    std::fprintf(stderr, "KES(): can't allocate the result, aborting!\n");
    return noValue(CallOutcome::noMemory);
}

APIRET notBound(PRXSTRING result) {
    std::fprintf(stderr, "KES(): no Java object is bound, aborting!\n");
    kes::setNoValue(result);
    return kes::kInvalidCall;
}

}  // namespace

extern "C" APIRET APIENTRY KES(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    using namespace kes;
    const BridgeSlot& slot = bridgeState().active;
    // A failure left pending outside this call (a createInterface4Rexx that
    // threw) would make every JNI call below illegal, and it is often why
    // nothing is bound: report it and fail this call, so the next one
    // starts clean.
    if (slot.env != nullptr && reportPendingException(slot.env)) {
        if (!slot.bound()) {
            return notBound(result);
        }
        setNoValue(result);
        return kInvalidCall;
    }
    if (!slot.bound()) {
        return notBound(result);
    }
    if (argc > static_cast<ULONG>(INT_MAX - 8)) {
        std::fprintf(stderr, "KES(): too many arguments, aborting!\n");
        setNoValue(result);
        return kInvalidCall;
    }
    JNIEnv* env = slot.env;
    // Every reference the call makes dies with this frame: a Rexx program
    // that created the VM never returns to Java to free them.
    LocalFrame frame(env, static_cast<jint>(argc) + 8);
    const CallOutcome outcome = frame.pushed() ? callJava(env, slot, argc, argv, result) : CallOutcome::javaFailed;
    if (outcome == CallOutcome::javaFailed) {
        if (!frame.pushed()) {
            setNoValue(result);
        }
        reportPendingException(env);
        return kInvalidCall;
    }
    return outcome == CallOutcome::answered ? kValidCall : kInvalidCall;
}
