// The floor measured whole: the shared KES loop against the least gateway
// that does KES's work (the no-op function's Regina call and the JNI
// harness's Java work, in one external function, in one process).
//
// The floor of the benchmark adds the two parts measured apart, each with
// caches and branch predictors to itself. Run together they share them, so
// this tells how much of KES's distance from that floor any gateway would
// pay, and how much is Kestrane's.
//
//   minimal_gateway CLASSPATH LOOP.rexx CALLS REPS
//
// Prints "RESULT minimal_gateway_ns value" for bench/run.sh, then the same
// for the new floor's exchange (two lengths and the bytes in a direct
// buffer, the answer back in it) as "RESULT minimal_direct_ns value".
#define INCL_REXXSAA
#include <rexxsaa.h>
#include <jni.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

JNIEnv* env;
jclass stringClass;
jobject target;
jmethodID method;
jmethodID direct;
jobject buffer;
char io[4096];

void putInt(char* at, std::uint32_t v) {
    at[0] = static_cast<char>(v >> 24);
    at[1] = static_cast<char>(v >> 16);
    at[2] = static_cast<char>(v >> 8);
    at[3] = static_cast<char>(v);
}

// The new floor's exchange in the loop: the first two arguments' bytes in,
// the answer's back, no Java object made here.
APIRET APIENTRY minimalDirectKes(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    if (argc != 2 || argv[0].strlength + argv[1].strlength > sizeof io - 8) {
        return 40;
    }
    putInt(io, static_cast<std::uint32_t>(argv[0].strlength));
    putInt(io + 4, static_cast<std::uint32_t>(argv[1].strlength));
    std::memcpy(io + 8, argv[0].strptr, argv[0].strlength);
    std::memcpy(io + 8 + argv[0].strlength, argv[1].strptr, argv[1].strlength);
    const jint length = env->CallIntMethod(target, direct, buffer);
    if (env->ExceptionCheck() || length < 0 || static_cast<ULONG>(length) >= result->strlength) {
        env->ExceptionClear();
        return 40;
    }
    std::memcpy(result->strptr, io + 4, static_cast<std::size_t>(length));
    result->strlength = static_cast<ULONG>(length);
    return 0;
}

APIRET APIENTRY minimalKes(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(argc), stringClass, nullptr);
    if (array == nullptr) {
        return 40;
    }
    for (ULONG i = 0; i < argc; ++i) {
        jchar units[256];
        const std::size_t length = std::min<std::size_t>(argv[i].strlength, 256);
        for (std::size_t k = 0; k < length; ++k) {
            units[k] = static_cast<unsigned char>(argv[i].strptr[k]);
        }
        jstring s = env->NewString(units, static_cast<jsize>(length));
        env->SetObjectArrayElement(array, static_cast<jsize>(i), s);
        env->DeleteLocalRef(s);
    }
    auto answer = static_cast<jstring>(env->CallObjectMethod(target, method, array));
    env->DeleteLocalRef(array);
    if (answer == nullptr || env->ExceptionCheck()) {
        env->ExceptionClear();
        return 40;
    }
    const jsize length = env->GetStringLength(answer);
    const bool fits = env->GetStringUTFLength(answer) == length && static_cast<ULONG>(length) < result->strlength;
    if (fits) {
        env->GetStringUTFRegion(answer, 0, length, result->strptr);
        result->strlength = static_cast<ULONG>(length);
    }
    env->DeleteLocalRef(answer);
    return fits ? 0 : 40;
}

std::string loopResult(std::string& source, const std::string& calls) {
    RXSTRING args[1];
    MAKERXSTRING(args[0], const_cast<char*>(calls.c_str()), calls.size());
    RXSTRING instore[2];
    MAKERXSTRING(instore[0], &source[0], source.size());
    instore[1] = {0, nullptr};
    char buffer[256];
    RXSTRING result;
    MAKERXSTRING(result, buffer, sizeof buffer);
    SHORT rc = 0;
    const APIRET status = RexxStart(1, args, "Kestrane", instore, nullptr, RXSUBROUTINE, nullptr, &rc, &result);
    std::string answer = result.strptr == nullptr ? "" : std::string(result.strptr, result.strlength);
    if (result.strptr != nullptr && result.strptr != buffer) {
        RexxFreeMemory(result.strptr);
    }
    if (instore[1].strptr != nullptr) {
        RexxFreeMemory(instore[1].strptr);
    }
    if (status != 0 || answer.empty() || answer.compare(0, 3, "bad") == 0) {
        std::fprintf(stderr, "minimal_gateway: the loop failed (%ld): %s\n", static_cast<long>(status),
                     answer.c_str());
        std::exit(1);
    }
    return answer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: minimal_gateway CLASSPATH LOOP.rexx CALLS REPS\n");
        return 2;
    }
    const long calls = std::atol(argv[3]);
    const int reps = std::atoi(argv[4]);
    std::ifstream in(argv[2], std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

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
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &vmArgs) != JNI_OK) {
        std::fprintf(stderr, "minimal_gateway: cannot create the VM\n");
        return 1;
    }
    stringClass = static_cast<jclass>(env->NewGlobalRef(env->FindClass("java/lang/String")));
    jclass cls = env->FindClass("com/ostvik/kes/bench/Target");
    jobject object = cls == nullptr ? nullptr : env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    method = cls == nullptr ? nullptr : env->GetMethodID(cls, "javaCallKES", "([Ljava/lang/String;)Ljava/lang/String;");
    target = object == nullptr ? nullptr : env->NewGlobalRef(object);
    if (target == nullptr || method == nullptr) {
        env->ExceptionDescribe();
        return 1;
    }
    direct = env->GetMethodID(cls, "javaCallKESDirect", "(Ljava/nio/ByteBuffer;)I");
    buffer = env->NewGlobalRef(env->NewDirectByteBuffer(io, sizeof io));
    if (direct == nullptr || buffer == nullptr) {
        env->ExceptionDescribe();
        return 1;
    }
    const struct {
        const char* name;
        RexxFunctionHandler* kes;
    } gateways[] = {{"minimal_gateway_ns", minimalKes}, {"minimal_direct_ns", minimalDirectKes}};
    for (const auto& g : gateways) {
        RexxDeregisterFunction("KES");
        if (RexxRegisterFunctionExe("KES", g.kes) != 0) {
            std::fprintf(stderr, "minimal_gateway: cannot register KES\n");
            return 1;
        }
        loopResult(source, std::to_string(std::max(calls / 5, 1000L)));
        double best = 1e300;
        for (int r = 0; r < reps; ++r) {
            best = std::min(best, std::strtod(loopResult(source, std::to_string(calls)).c_str(), nullptr) * 1e9 /
                                      static_cast<double>(calls));
        }
        std::printf("RESULT %s %.6g\n", g.name, best);
    }
    return 0;
}
