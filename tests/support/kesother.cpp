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
// It also puts the process into another locale and shows that locale's own
// toupper (KesOtherLocale).
#define INCL_REXXSAA
#include <rexxsaa.h>

#include <dlfcn.h>

#include <cctype>
#include <clocale>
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
// stops and answers it, joined by "|": "name=value:answer" for a set
// request, "request CODE name:answer" for any other. It sees requests only when preloaded, in front of Regina's pool.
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

// KesOtherLocale(name): makes `name` the process locale, as a host such as
// a JVM may, since Regina itself sets LC_CTYPE to "C" when it starts.
// Answers that locale's toupper of 'i' and 'E7'x in hex ("DDC7" in Turkish
// ISO-8859-9), or "" for a name the C library refuses; KesOtherLocale()
// only answers for the locale in force.
__attribute__((visibility("default"))) APIRET APIENTRY KESOTHERLOCALE(PCSZ, ULONG argc, PRXSTRING argv, PCSZ,
                                                                       PRXSTRING result) {
    if (argc > 0 && argv[0].strptr != nullptr && std::setlocale(LC_ALL, argv[0].strptr) == nullptr) {
        return give(result, "");
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X", std::toupper('i'), std::toupper(0xE7));
    return give(result, hex);
}

// Interposes on Regina's RexxVariablePool when this library is preloaded;
// forwards every request unchanged and, while spying, notes each one.
__attribute__((visibility("default"))) APIRET APIENTRY RexxVariablePool(PSHVBLOCK request) {
    using Pool = APIRET APIENTRY (*)(PSHVBLOCK);
    static Pool real = reinterpret_cast<Pool>(dlsym(RTLD_NEXT, "RexxVariablePool"));
    const APIRET rc = real(request);
    if (spying) {
        for (PSHVBLOCK b = request; b != nullptr; b = b->shvnext) {
            if (!spyLog.empty()) {
                spyLog += "|";
            }
            if (b->shvcode != RXSHV_SET) {
                spyLog += "request " + std::to_string(b->shvcode) + " ";
            }
            if (b->shvname.strptr != nullptr) {
                spyLog.append(b->shvname.strptr, b->shvname.strlength);
            }
            if (b->shvcode == RXSHV_SET) {
                spyLog += "=";
                spyLog.append(b->shvvalue.strptr, b->shvvalue.strlength);
            }
            spyLog += ":" + std::to_string(b->shvret);
        }
    }
    return rc;
}

}  // extern "C"
