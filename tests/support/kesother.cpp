// libkesother.so: a second function package for the Rexx tests.
//
// It plays three parts that real Regina cannot play on its own:
// - another package that holds a name Kestrane wants (KesOtherAnswer);
// - a way to see an external function's raw answer (return code, result
//   text and length), which a Rexx program never sees once the interpreter
//   turns a return code of 40 into its error 40 (KesOtherProbe);
// - when preloaded, a witness of every variable-pool request the process
//   makes, in order, because the order of the sets is invisible from Rexx
//   (KesOtherSpy).
// It also reports the process locale's own toupper (KesOtherToupper), so
// that a test run under another locale can show that the locale took hold.
#define INCL_REXXSAA
#include <rexxsaa.h>

#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

APIRET give(PRXSTRING result, const std::string& text) {
    char* target = result->strptr;
    if (target == nullptr || text.size() >= 256) {
        target = static_cast<char*>(RexxAllocateMemory(text.size() + 1));
        result->strptr = target;
    }
    std::memcpy(target, text.c_str(), text.size() + 1);
    result->strlength = text.size();
    return 0;
}

bool spying = false;
std::string spyLog;

}  // namespace

extern "C" {

// Stands in for any Kestrane function name held by this package.
__attribute__((visibility("default"))) APIRET APIENTRY KESOTHERANSWER(PCSZ, ULONG, PRXSTRING, PCSZ,
                                                                       PRXSTRING result) {
    return give(result, "kesother");
}

// KesOtherProbe(symbol, arg1, ...): calls Kestrane's entry point `symbol`
// with the remaining arguments exactly as passed (omitted ones included),
// as the interpreter would, and answers "rc result length".
__attribute__((visibility("default"))) APIRET APIENTRY KESOTHERPROBE(PCSZ, ULONG argc, PRXSTRING argv, PCSZ queue,
                                                                      PRXSTRING result) {
    if (argc < 1 || argv[0].strptr == nullptr) {
        return 40;
    }
    // The copy that Regina loaded for RxFuncAdd, found on the same path.
    void* library = dlopen("libkestrane.so", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) {
        return give(result, std::string("no libkestrane.so loaded: ") + dlerror());
    }
    auto entry = reinterpret_cast<RexxFunctionHandler*>(dlsym(library, argv[0].strptr));
    dlclose(library);
    if (entry == nullptr) {
        return give(result, std::string("no symbol ") + argv[0].strptr);
    }
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    RXSTRING answer;
    answer.strptr = buffer;
    answer.strlength = sizeof buffer;
    const APIRET rc = entry(argv[0].strptr, argc - 1, argc > 1 ? argv + 1 : nullptr, queue, &answer);
    std::string text;
    if (answer.strptr != nullptr) {
        text.assign(answer.strptr, answer.strlength);
        // The interpreter relies on the NUL after a result's characters.
        if (answer.strptr[answer.strlength] != '\0') {
            text += "<no NUL>";
        }
    } else {
        text = "<null>";
    }
    if (answer.strptr != nullptr && answer.strptr != buffer) {
        RexxFreeMemory(answer.strptr);
    }
    return give(result, std::to_string(rc) + " " + text + " " + std::to_string(answer.strlength));
}

// KesOtherSpy('start') clears the record and starts it; KesOtherSpy('stop')
// stops and answers it: one "name=value:answer" per set request, joined by
// "|". It sees requests only when preloaded, in front of Regina's pool.
__attribute__((visibility("default"))) APIRET APIENTRY KESOTHERSPY(PCSZ, ULONG argc, PRXSTRING argv, PCSZ,
                                                                    PRXSTRING result) {
    const std::string verb = argc > 0 && argv[0].strptr != nullptr ? argv[0].strptr : "";
    if (verb == "start") {
        spyLog.clear();
        spying = true;
        return give(result, "");
    }
    if (verb == "stop") {
        spying = false;
        return give(result, spyLog);
    }
    return 40;
}

// KesOtherToupper(text): the text through the process locale's toupper.
__attribute__((visibility("default"))) APIRET APIENTRY KESOTHERTOUPPER(PCSZ, ULONG argc, PRXSTRING argv, PCSZ,
                                                                        PRXSTRING result) {
    std::string text = argc > 0 && argv[0].strptr != nullptr ? std::string(argv[0].strptr, argv[0].strlength) : "";
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return give(result, text);
}

// Interposes on Regina's RexxVariablePool when this library is preloaded;
// forwards every request unchanged and, while spying, notes the sets.
__attribute__((visibility("default"))) APIRET APIENTRY RexxVariablePool(PSHVBLOCK request) {
    using Pool = APIRET APIENTRY (*)(PSHVBLOCK);
    static Pool real = reinterpret_cast<Pool>(dlsym(RTLD_NEXT, "RexxVariablePool"));
    const APIRET rc = real(request);
    if (spying) {
        for (PSHVBLOCK b = request; b != nullptr; b = b->shvnext) {
            if (b->shvcode != RXSHV_SET) {
                continue;
            }
            if (!spyLog.empty()) {
                spyLog += "|";
            }
            spyLog.append(b->shvname.strptr, b->shvname.strlength);
            spyLog += "=";
            spyLog.append(b->shvvalue.strptr, b->shvvalue.strlength);
            spyLog += ":" + std::to_string(b->shvret);
        }
    }
    return rc;
}

}  // extern "C"
