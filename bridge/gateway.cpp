#include "bridge/gateway.h"

#include "bridge/bridge_state.h"
#include "bridge/failure_report.h"
#include "bridge/jni_support.h"
#include "bridge/run_control.h"
#include "bridge/thread_context.h"
#include "rexxpkg/failures.h"

#include <climits>

namespace kes {

namespace {

enum class CallOutcome { answered, javaFailed, noMemory };

CallOutcome callJava(JNIEnv* env, const BridgeSlot& slot, ULONG argc, PRXSTRING argv, PRXSTRING result) {
    jclass stringClass = javaStringClass(env);
    if (stringClass == nullptr) {
        return CallOutcome::javaFailed;
    }
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(argc), stringClass, nullptr);
    if (array == nullptr) {
        return CallOutcome::javaFailed;
    }
    for (ULONG i = 0; i < argc; ++i) {
        // An omitted argument stays null; a present one, even empty, is a string.
        if (!isPresent(argv[i])) {
            continue;
        }
        jstring arg = newJavaString(env, argv[i].strptr, argv[i].strlength);
        if (arg == nullptr) {
            return CallOutcome::javaFailed;
        }
        // In range, and a String into a String[]: this cannot throw. The
        // call's local frame has room for every argument, so none is
        // deleted one by one.
        env->SetObjectArrayElement(array, static_cast<jsize>(i), arg);
    }
    auto returned = static_cast<jstring>(env->CallObjectMethod(slot.target, slot.callMethod, array));
    if (env->ExceptionCheck()) {
        return CallOutcome::javaFailed;
    }
    if (returned == nullptr) {
        setNoValue(result);
        return CallOutcome::answered;
    }
    std::size_t length = 0;
    if (javaStringInto(env, returned, [result](std::size_t n) { return resultBuffer(result, n); }, length)) {
        result->strlength = length;
        return CallOutcome::answered;
    }
    return env->ExceptionCheck() ? CallOutcome::javaFailed : CallOutcome::noMemory;
}

}  // namespace

APIRET callKes(ULONG argc, PRXSTRING argv, PRXSTRING result) {
    // Whatever Java does in this call, it does inside the calling program.
    InsideRexx inside;
    const GatewayFailures& texts = kGatewayFailures;
    const BridgeSlot& slot = bridgeState().active;
    // A failure left pending outside this call (a createInterface4Rexx that
    // threw) would make every JNI call below illegal, and it is often why
    // nothing is bound: report it and fail this call, so the next one
    // starts clean.
    if (slot.env != nullptr && reportPendingException(slot.env)) {
        return slot.bound() ? fail(result, Failure{}) : fail(result, failure(texts.notBound));
    }
    if (!slot.bound()) {
        return fail(result, failure(texts.notBound));
    }
    if (argc > static_cast<ULONG>(INT_MAX - 8)) {
        return fail(result, failure(texts.tooManyArguments));
    }
    JNIEnv* env = slot.env;
    // Every reference the call makes dies with this frame: a Rexx program
    // that created the VM never returns to Java to free them.
    LocalFrame frame(env, static_cast<jint>(argc) + 8);
    const CallOutcome outcome = frame.pushed() ? callJava(env, slot, argc, argv, result) : CallOutcome::javaFailed;
    switch (outcome) {
        case CallOutcome::answered:
            return kValidCall;
        case CallOutcome::noMemory:
            return fail(result, failure(texts.noMemoryForResult));
        case CallOutcome::javaFailed:
            break;
    }
    // A run of the Java API hands the exception to its caller as the cause.
    if (!keepAsRunCause(env)) {
        reportKesFailure(env);
    }
    return fail(result, Failure{});
}

}  // namespace kes
