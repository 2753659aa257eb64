// KES: the one way from Rexx into Java.
#include "../rexxpkg/entry_points.h"
#include "../rexxpkg/saa.h"
#include "bridge_state.h"
#include "jni_support.h"

#include <climits>
#include <cstdio>

namespace {

// Packs the arguments, calls javaCallKES and settles the result. Leaves any
// Java exception pending for the caller to report.
void callJava(JNIEnv* env, const kes::BridgeSlot& slot, ULONG argc, PRXSTRING argv, PRXSTRING result,
              bool& outOfMemory) {
    using namespace kes;
    jclass stringClass = javaStringClass(env);
    if (stringClass == nullptr) {
        return;
    }
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(argc), stringClass, nullptr);
    if (array == nullptr) {
        return;
    }
    for (ULONG i = 0; i < argc; ++i) {
        // An omitted argument stays null; a present one, even empty, is a string.
        if (!isPresent(argv[i])) {
            continue;
        }
        jstring arg = newJavaString(env, argv[i].strptr, argv[i].strlength);
        if (arg == nullptr) {
            return;
        }
        // In range, and a String into a String[]: this cannot throw.
        env->SetObjectArrayElement(array, static_cast<jsize>(i), arg);
        env->DeleteLocalRef(arg);
    }
    auto returned = static_cast<jstring>(env->CallObjectMethod(slot.target, slot.callMethod, array));
    if (returned == nullptr || env->ExceptionCheck()) {
        setNoValue(result);
        return;
    }
    std::size_t length = 0;
    if (javaStringInto(env, returned, [result](std::size_t n) { return resultBuffer(result, n); }, length)) {
        result->strlength = length;
        return;
    }
    setNoValue(result);
    if (!env->ExceptionCheck()) {
        std::fprintf(stderr, "KES(): can't allocate the result, aborting!\n");
        outOfMemory = true;
    }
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
            std::fprintf(stderr, "KES(): no Java object is bound, aborting!\n");
        }
        setNoValue(result);
        return kInvalidCall;
    }
    if (!slot.bound()) {
        std::fprintf(stderr, "KES(): no Java object is bound, aborting!\n");
        setNoValue(result);
        return kInvalidCall;
    }
    JNIEnv* env = slot.env;
    if (argc > static_cast<ULONG>(INT_MAX - 8)) {
        std::fprintf(stderr, "KES(): too many arguments, aborting!\n");
        setNoValue(result);
        return kInvalidCall;
    }
    bool outOfMemory = false;
    {
        LocalFrame frame(env, 8);
        if (frame.pushed()) {
            callJava(env, slot, argc, argv, result, outOfMemory);
        } else {
            setNoValue(result);
        }
        if (reportPendingException(env)) {
            return kInvalidCall;
        }
    }
    return outOfMemory ? kInvalidCall : kValidCall;
}
