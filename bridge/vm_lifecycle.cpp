// Creating, parking and re-activating the Java VM from Rexx. The two builds
// differ only in how the creation record is filled: both steps stand here,
// side by side.
#include "../rexxpkg/entry_points.h"
#include "../rexxpkg/queries.h"
#include "../rexxpkg/saa.h"
#include "bridge_state.h"
#include "class_path.h"
#include "native_methods.h"
#include "signals.h"
#include "vm_binding.h"

#ifdef KES_JNI11
#include "jdk11_invocation.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPathBuffer = kes::kMaxClassPath + 1;  // 1024
constexpr std::size_t kOptionBuffer = 1048;

// The user's class path: argument 1 when given and not empty, else
// CLASSPATH, else empty. Argument 1 is copied up to its first NUL. Answers
// the failure code, or null; `userPath` then points at the text.
const char* chooseUserPath(ULONG argc, PRXSTRING argv, const char* classPathVar, char* buffer,
                           const char*& userPath) {
    if (kes::hasText(argc, argv, 0)) {
        if (argv[0].strlength > kes::kMaxClassPath) {
            std::fprintf(stderr, "KesLoadJava(): argument # 1 exceeds 1023 bytes, aborting!\n");
            return "-997";
        }
        const std::size_t length = strnlen(argv[0].strptr, argv[0].strlength);
        std::memcpy(buffer, argv[0].strptr, length);
        buffer[length] = '\0';
        userPath = buffer;
    } else {
        userPath = classPathVar != nullptr ? classPathVar : "";
    }
    return nullptr;
}

#ifndef KES_JNI11

// JNI 1.2 build: one option, "-Djava.class.path=" and the user's class path.
struct CreationRecord {
    char option[kOptionBuffer];
    JavaVMOption vmOption;
    JavaVMInitArgs args;
};

const char* fillCreationRecord(ULONG argc, PRXSTRING argv, CreationRecord& record) {
    JavaVMInitArgs defaults{};
    defaults.version = JNI_VERSION_1_2;
    kes::vmGetDefaultJavaVMInitArgs(&defaults);  // binds the VM library; nothing of it is used
    const char* classPathVar = std::getenv("CLASSPATH");
    char buffer[kPathBuffer];
    const char* userPath = nullptr;
    if (!kes::hasText(argc, argv, 0) && classPathVar != nullptr && std::strlen(classPathVar) > kes::kMaxClassPath) {
        std::fprintf(stderr, "KesLoadJava(): CLASSPATH exceeds 1023 bytes, aborting!\n");
        return "-997";
    }
    if (const char* code = chooseUserPath(argc, argv, classPathVar, buffer, userPath)) {
        return code;
    }
    std::snprintf(record.option, sizeof record.option, "-Djava.class.path=%s", userPath);
    record.vmOption.optionString = record.option;
    record.vmOption.extraInfo = nullptr;
    record.args.version = JNI_VERSION_1_2;
    record.args.nOptions = 1;
    record.args.options = &record.vmOption;
    record.args.ignoreUnrecognized = JNI_FALSE;
    return nullptr;
}

void* initArgs(CreationRecord& record) { return &record.args; }

#else

// JNI 1.1 build: the VM's default class path joined with the user's, in the
// order argument 2 asks for.
struct CreationRecord {
    char classPath[kOptionBuffer];
    kes::JDK1_1InitArgs args;
};

const char* fillCreationRecord(ULONG argc, PRXSTRING argv, CreationRecord& record) {
    record.args = kes::JDK1_1InitArgs{};
    record.args.version = JNI_VERSION_1_1;
    kes::vmGetDefaultJavaVMInitArgs(&record.args);
    record.args.version = JNI_VERSION_1_1;
    const char* defaultPath = record.args.classpath != nullptr ? record.args.classpath : "";
    const char* classPathVar = std::getenv("CLASSPATH");
    char buffer[kPathBuffer];
    const char* userPath = nullptr;
    if (const char* code = chooseUserPath(argc, argv, classPathVar, buffer, userPath)) {
        return code;
    }
    bool prepend = false;
    if (kes::hasText(argc, argv, 1)) {
        const char order = kes::toUpperC(argv[1].strptr[0]);
        if (order == 'P') {
            prepend = true;
        } else if (order != 'A') {
            return "-998";
        }
    }
    if (!kes::assembleClassPath(defaultPath, userPath, prepend, record.classPath, sizeof record.classPath)) {
        std::fprintf(stderr, "KesLoadJava(): new assembled classpath exceeds 1023 bytes, aborting!\n");
        return "-996";
    }
    record.args.classpath = record.classPath;
    return nullptr;
}

void* initArgs(CreationRecord& record) { return &record.args; }

#endif

}  // namespace

extern "C" APIRET APIENTRY KESLOADJAVA(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    using namespace kes;
    BridgeState& state = bridgeState();
    if (state.active.inUse()) {
        return fail(result, "-999", nullptr);
    }
    if (state.parked.jvm != nullptr) {
        restoreBridgeState();
        return answer(result, "1");
    }
    CreationRecord record{};
    if (const char* code = fillCreationRecord(argc, argv, record)) {
        return fail(result, code, nullptr);
    }
    saveReginaHandlers();
    const jint rc = vmCreateJavaVM(&state.active.jvm, &state.active.env, initArgs(record));
    if (rc < 0) {
        return fail(result, "-995", "KesLoadJava(): Can't create Java VM, rc=%d\n", static_cast<int>(rc));
    }
    routeSignalsToRexxThread();
    JNIEnv* env = state.active.env;
    constexpr const char* kInterfaceClass = "com/ostvik/kes/engines/rexx/Java4Rexx";
    jclass java4Rexx = env->FindClass(kInterfaceClass);
    if (java4Rexx == nullptr) {
        return fail(result, "-994", "KesLoadJava(): initialization error, can't find class: \n\t'%s'\n",
                    kInterfaceClass);
    }
    jmethodID create = env->GetStaticMethodID(java4Rexx, "createInterface4Rexx", "()V");
    if (create == nullptr) {
        return fail(result, "-993",
                    "KesLoadJava(): initialization error, can't find method: \n\t'Java4Rexx.createInterface4Rexx()'\n");
    }
    registerNativeMethods(env);
    answer(result, "0");
    // Whatever this throws stays pending; the next KES reports it.
    env->CallStaticVoidMethod(java4Rexx, create);
    env->DeleteLocalRef(java4Rexx);
    return kValidCall;
}

extern "C" APIRET APIENTRY KESUNLOADJAVA(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
    using namespace kes;
    const BridgeSlot& active = bridgeState().active;
    if (active.jvm == nullptr) {
        return fail(result, "-999", "KESUnloadJava(): JVM was not started by Rexx, aborting!\n");
    }
    if (active.env == nullptr) {
        return fail(result, "-998", "KESUnloadJava(): no JVM to unload, aborting!\n");
    }
    parkBridgeState();
    return answer(result, "1");
}

extern "C" APIRET APIENTRY KESINVOKEDBY(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
    using namespace kes;
    const BridgeSlot& active = bridgeState().active;
    if (active.target == nullptr) {
        return answer(result, "0");
    }
    return answer(result, active.jvm == nullptr ? "1" : "2");
}
