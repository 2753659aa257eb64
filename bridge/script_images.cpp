#include "bridge/script_images.h"

#include "bridge/bridge_state.h"
#include "bridge/image_cache.h"
#include "bridge/jni_support.h"
#include "bridge/signals.h"
#include "bridge/start_environment.h"
#include "rexxpkg/saa.h"

#include <string>
#include <thread>

namespace kes {

namespace {

// The text a run of the Java API hands to Regina for `source`, as the
// image cache knows it; empty, with an exception pending, when it could
// not be made.
bool runnableText(JNIEnv* env, jstring source, const char* caller, RexxMemory& text, std::size_t& length) {
    if (source == nullptr) {
        throwJava(env, "java/lang/NullPointerException", caller);
        return false;
    }
    RexxMemory utf8;
    std::size_t n = 0;
    auto place = [&utf8](std::size_t size) {
        utf8 = RexxMemory(size + 1);
        return utf8.get();
    };
    if (!javaStringInto(env, source, place, n)) {
        if (!env->ExceptionCheck()) {
            throwJava(env, "java/lang/OutOfMemoryError", caller);
        }
        return false;
    }
    text = startingIn(kDefaultEnvironment, utf8.get(), n, length);
    if (!text) {
        throwJava(env, "java/lang/OutOfMemoryError", caller);
        return false;
    }
    return true;
}

// Regina's tokenising without running: call type RXCOMMAND with the one
// argument "//T" (measured). Answers RexxStart's return, the image when 0.
long tokenise(const char* text, std::size_t length, const std::string& name, std::string& image) {
    enterReginaFromJava();
    ReginaRunFromJava run;
    RXSTRING instore[2] = {{static_cast<ULONG>(length), const_cast<char*>(text)}, {0, nullptr}};
    char tokeniseOnly[] = "//T";
    RXSTRING arg{3, tokeniseOnly};
    RXSTRING result{0, nullptr};
    SHORT returnCode = 0;
    const long rc = RexxStart(1, &arg, const_cast<char*>(name.c_str()), instore, nullptr, RXCOMMAND, nullptr,
                              &returnCode, &result);
    RexxMemory imageBlock = RexxMemory::adopt(instore[1].strptr);
    RexxMemory resultBlock = RexxMemory::adopt(result.strptr);
    if (rc == 0 && imageBlock) {
        image.assign(imageBlock.get(), instore[1].strlength);
    }
    return rc;
}

// Whether the calling thread is inside a running program, which a syntax
// error of a nested run would make Regina jump back into, past every C and
// Java frame in between (measured); another thread has no program to jump to.
bool insideProgram() { return bridgeState().active.bound(); }

// Tokenises `source` as runs of the Java API see it, on a thread of its own
// when this one is inside a program, and hands a good image to `keep`.
// Answers RexxStart's return: 0, or the negative Rexx error number.
template <typename Keep>
jint tokeniseAndKeep(JNIEnv* env, jstring source, jstring name, const char* caller, Keep keep) {
    RexxMemory text;
    std::size_t length = 0;
    if (!runnableText(env, source, caller, text, length)) {
        return 1;
    }
    std::string programName = "Kestrane";
    if (name != nullptr) {
        const char* chars = env->GetStringUTFChars(name, nullptr);
        if (chars == nullptr) {
            return 1;
        }
        programName = chars;
        env->ReleaseStringUTFChars(name, chars);
    }
    std::string image;
    long rc = 0;
    if (insideProgram()) {
        std::thread alone([&] { rc = tokenise(text.get(), length, programName, image); });
        alone.join();
    } else {
        rc = tokenise(text.get(), length, programName, image);
    }
    if (rc == 0 && image.empty()) {
        rc = 1;
    }
    if (rc == 0) {
        keep(text.get(), length, image.data(), image.size());
    }
    return static_cast<jint>(rc);
}

}  // namespace

}  // namespace kes

extern "C" {

JNIEXPORT jint JNICALL Java_com_ostvik_kes_engines_rexx_script_ScriptImages_jniKeep(JNIEnv* env, jclass,
                                                                                  jstring source, jstring name) {
    return kes::guardedJniEntry(env, "jniKeep", jint{1}, [&]() -> jint {
        return kes::tokeniseAndKeep(env, source, name, "ScriptImages.jniKeep(): no script", kes::pinImage);
    });
}

JNIEXPORT jint JNICALL Java_com_ostvik_kes_engines_rexx_script_ScriptImages_jniCheckNested(JNIEnv* env, jclass,
                                                                                         jstring source, jstring name) {
    return kes::guardedJniEntry(env, "jniCheckNested", jint{1}, [&]() -> jint {
        if (!kes::insideProgram()) {
            return 0;
        }
        return kes::tokeniseAndKeep(env, source, name, "ScriptImages.jniCheckNested(): no script", kes::keepImage);
    });
}

JNIEXPORT void JNICALL Java_com_ostvik_kes_engines_rexx_script_ScriptImages_jniRelease(JNIEnv* env, jclass,
                                                                                     jstring source) {
    kes::guardedJniEntry(env, "jniRelease", 0, [&] {
        kes::RexxMemory text;
        std::size_t length = 0;
        if (kes::runnableText(env, source, "ScriptImages.jniRelease(): no script", text, length)) {
            kes::unpinImage(text.get(), length);
        }
        return 0;
    });
}

}  // extern "C"

namespace kes {

void registerScriptImageNatives(JNIEnv* env) {
    const JNINativeMethod methods[] = {
        {const_cast<char*>("jniKeep"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)I"),
         reinterpret_cast<void*>(Java_com_ostvik_kes_engines_rexx_script_ScriptImages_jniKeep)},
        {const_cast<char*>("jniRelease"), const_cast<char*>("(Ljava/lang/String;)V"),
         reinterpret_cast<void*>(Java_com_ostvik_kes_engines_rexx_script_ScriptImages_jniRelease)},
        {const_cast<char*>("jniCheckNested"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)I"),
         reinterpret_cast<void*>(Java_com_ostvik_kes_engines_rexx_script_ScriptImages_jniCheckNested)},
    };
    jclass cls = env->FindClass("com/ostvik/kes/engines/rexx/script/ScriptImages");
    if (cls == nullptr) {
        env->ExceptionClear();
        return;
    }
    if (env->RegisterNatives(cls, methods, static_cast<jint>(sizeof methods / sizeof methods[0])) != 0) {
        env->ExceptionClear();
    }
    env->DeleteLocalRef(cls);
}

}  // namespace kes
