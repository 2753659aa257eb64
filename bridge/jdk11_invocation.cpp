// JNI 1.1 build: libjvm.so linked at load time, reached through the JDK 1.1
// adapter.
#include "bridge/jdk11_invocation.h"

#include "bridge/class_path.h"

#include <string>
#include <vector>

namespace kes {

namespace {

char emptyClassPath[] = "";

// The record's class path always carries a separator, also beside an empty
// part, and the default part is empty here. A modern VM reads an empty
// entry as the current directory, which would put whatever lies there
// ahead of the user's classes; an empty entry meant nothing in the record.
std::string withoutEmptyEntries(const char* classPath) {
    std::string kept;
    const std::string path = classPath != nullptr ? classPath : "";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(kPathSeparator, start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            if (!kept.empty()) {
                kept += kPathSeparator;
            }
            kept.append(path, start, end - start);
        }
        start = end + 1;
    }
    return kept;
}

}  // namespace

jint jdk11GetDefaultJavaVMInitArgs(JDK1_1InitArgs* args) {
    if (args == nullptr || args->version != JNI_VERSION_1_1) {
        return JNI_EVERSION;
    }
    *args = JDK1_1InitArgs{};
    args->version = JNI_VERSION_1_1;
    args->verifyMode = 1;  // verify classes loaded over the network only
    args->classpath = emptyClassPath;
    args->enableClassGC = 1;
    args->debugPort = -1;
    return JNI_OK;
}

jint jdk11CreateJavaVM(JavaVM** vm, JNIEnv** env, JDK1_1InitArgs* args) {
    if (args == nullptr || args->version != JNI_VERSION_1_1) {
        return JNI_EVERSION;
    }
    std::vector<std::string> texts;
    std::vector<void*> extras;
    auto add = [&](std::string text, void* extra = nullptr) {
        texts.push_back(std::move(text));
        extras.push_back(extra);
    };
    add("-Djava.class.path=" + withoutEmptyEntries(args->classpath));
    for (char** p = args->properties; p != nullptr && *p != nullptr; ++p) {
        add(std::string("-D") + *p);
    }
    const jint stack = args->nativeStackSize > 0 ? args->nativeStackSize : args->javaStackSize;
    if (stack > 0) {
        add("-Xss" + std::to_string(stack));
    }
    if (args->minHeapSize > 0) {
        add("-Xms" + std::to_string(args->minHeapSize));
    }
    if (args->maxHeapSize > 0) {
        add("-Xmx" + std::to_string(args->maxHeapSize));
    }
    if (args->enableVerboseGC != 0) {
        add("-verbose:gc");
    }
    if (args->verbose != 0) {
        add("-verbose:class");
    }
    if (args->vfprintf != nullptr) {
        add("vfprintf", reinterpret_cast<void*>(args->vfprintf));
    }
    if (args->exit != nullptr) {
        add("exit", reinterpret_cast<void*>(args->exit));
    }
    if (args->abort != nullptr) {
        add("abort", reinterpret_cast<void*>(args->abort));
    }
    std::vector<JavaVMOption> options(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        options[i].optionString = &texts[i][0];
        options[i].extraInfo = extras[i];
    }
    JavaVMInitArgs modern{};
    modern.version = JNI_VERSION_1_2;
    modern.nOptions = static_cast<jint>(options.size());
    modern.options = options.data();
    modern.ignoreUnrecognized = JNI_FALSE;
    return JNI_CreateJavaVM(vm, reinterpret_cast<void**>(env), &modern);
}

}  // namespace kes
