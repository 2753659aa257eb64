// The stem names of KesQueryAllFunctions and KesQueryRegisteredFunctions,
// through their exported entry points, inside a real Regina program: the
// stem argument sits in a block of exactly its length with no NUL after it
// (Regina happens to add one, a caller of the entry point need not), so
// any read past the length shows. Each call must answer as documented and
// leave the listing in the calling program's variables, read back through
// the variable pool.
//
// Input: a mode byte, then the stem argument's bytes. Bit 0 of the mode
// picks the function; bits 1-2 how the argument comes: given, omitted,
// given with a null pointer, or given and followed by a second argument.
#define INCL_REXXSAA
#include <rexxsaa.h>

#include "rexxpkg/entry_points.h"

#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The package's functions in the order the listing gives them.
const std::vector<std::string> kAllFunctions = {
    "KES",          "KesInvokedBy",         "KesLoadJava",
    "KesUnloadJava", "KesDropFuncs",         "KesVersion",
    "KesQueryAllFunctions", "KesQueryRegisteredFunctions", "KesLoadFuncs"};
// What this process registers, so the registered listing has something to find.
const std::vector<std::string> kRegistered = {"KesVersion", "KesLoadFuncs"};

constexpr std::size_t kMaxStem = 244;

const std::uint8_t* gData = nullptr;
std::size_t gSize = 0;
bool gHookRan = false;

std::string shown(const std::string& s) {
    std::string out;
    char b[5];
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        }
    }
    return out;
}

// Findings go where the sanitizers report, which libFuzzer keeps open when
// it closes standard error (the functions under test print there by design).
// The input itself is kept whole in the artifact, so the text may be cut.
[[noreturn]] void report(std::string text) {
    if (text.size() > 4000) {
        text.resize(4000);
        text += "...";
    }
    __sanitizer_report_error_summary(text.c_str());
    std::abort();
}

[[noreturn]] void finding(const std::string& what, const std::string& stem) {
    report("stem names: " + what + " (stem argument \"" + shown(stem) + "\", " + std::to_string(stem.size()) +
           " bytes)");
}

// The variable's value; false when the pool answers anything but OK, with
// that answer in `rc`.
bool fetch(const std::string& name, std::string& value, ULONG& rc) {
    SHVBLOCK block{};
    block.shvname.strptr = const_cast<char*>(name.data());
    block.shvname.strlength = name.size();
    block.shvnamelen = name.size();
    block.shvvalue.strptr = nullptr;
    block.shvvalue.strlength = 0;
    block.shvvaluelen = 0;
    block.shvcode = RXSHV_FETCH;
    rc = RexxVariablePool(&block);
    if (block.shvvalue.strptr != nullptr) {
        value.assign(block.shvvalue.strptr, block.shvvalue.strlength);
        RexxFreeMemory(block.shvvalue.strptr);
    }
    return rc == RXSHV_OK;
}

// Whether the pool takes `name` for a variable it can set.
bool accepts(const std::string& name) {
    SHVBLOCK block{};
    char value[] = {'p'};
    block.shvname.strptr = const_cast<char*>(name.data());
    block.shvname.strlength = name.size();
    block.shvnamelen = name.size();
    block.shvvalue.strptr = value;
    block.shvvalue.strlength = sizeof value;
    block.shvvaluelen = sizeof value;
    block.shvcode = RXSHV_SET;
    const ULONG rc = RexxVariablePool(&block);
    return rc == RXSHV_OK || rc == RXSHV_NEWV;
}

std::string upperC(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Runs inside the Rexx program: makes the call and checks what it did.
APIRET APIENTRY fuzzHook(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
    gHookRan = true;
    result->strlength = 0;
    if (gSize == 0) {
        return 0;
    }
    const bool all = (gData[0] & 1) == 0;
    const int form = (gData[0] >> 1) & 3;
    const std::string stemArgument(reinterpret_cast<const char*>(gData + 1), gSize - 1);

    // The argument in a block of exactly its length.
    std::unique_ptr<char[]> block(new char[stemArgument.size() == 0 ? 1 : stemArgument.size()]);
    std::memcpy(block.get(), stemArgument.data(), stemArgument.size());
    RXSTRING argv[2];
    argv[0].strptr = form == 2 ? nullptr : block.get();
    argv[0].strlength = form == 2 ? 0 : stemArgument.size();
    char second[] = {'x'};
    argv[1].strptr = second;
    argv[1].strlength = sizeof second;
    const ULONG argc = form == 1 ? 0 : form == 3 ? 2 : 1;

    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    RXSTRING answer;
    answer.strptr = buffer;
    answer.strlength = sizeof buffer;
    const char* function = all ? "KESQUERYALLFUNCTIONS" : "KESQUERYREGISTEREDFUNCTIONS";
    const APIRET rc = all ? KESQUERYALLFUNCTIONS(function, argc, argc == 0 ? nullptr : argv, "SESSION", &answer)
                          : KESQUERYREGISTEREDFUNCTIONS(function, argc, argc == 0 ? nullptr : argv, "SESSION", &answer);
    if (answer.strptr == nullptr) {
        finding("no result", stemArgument);
    }
    const std::string got(answer.strptr, answer.strlength);
    if (answer.strptr != buffer) {
        RexxFreeMemory(answer.strptr);
    }

    const bool given = form != 1 && form != 2 && !stemArgument.empty();
    if (given && stemArgument.size() > kMaxStem) {
        if (rc != 40 || got != "-999") {
            finding("a stem over " + std::to_string(kMaxStem) + " bytes answered rc " + std::to_string(rc) + " '" +
                        shown(got) + "', not 40 '-999'",
                    stemArgument);
        }
        return 0;
    }
    if (rc != 0 || got != "0") {
        finding("answered rc " + std::to_string(rc) + " '" + shown(got) + "', not 0 '0'", stemArgument);
    }

    // The stem: the argument up to its first NUL, in capitals; else the default.
    std::string stem = given ? stemArgument.substr(0, stemArgument.find('\0')) : std::string(function) + ".";
    stem = upperC(stem);
    const std::vector<std::string>& listed = all ? kAllFunctions : kRegistered;
    // Either every element is there with the right value, or none is, and
    // then only because the pool does not take the stem as a variable's
    // name (a constant such as ".0", a blank, ...).
    std::size_t present = 0;
    for (std::size_t i = 0; i <= listed.size(); ++i) {
        const std::string expected = i == 0 ? std::to_string(listed.size()) : listed[i - 1];
        std::string value;
        ULONG poolRc = 0;
        if (fetch(stem + std::to_string(i), value, poolRc)) {
            if (value != expected) {
                finding("element " + std::to_string(i) + " is '" + shown(value) + "', not '" + expected + "'",
                        stemArgument);
            }
            ++present;
        }
    }
    if (present != 0 && present != listed.size() + 1) {
        finding("only " + std::to_string(present) + " of the elements were set", stemArgument);
    }
    if (present == 0 && accepts(stem + "0")) {
        finding("the pool takes the stem as a name, but nothing was listed in it", stemArgument);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RexxRegisterFunctionExe("FuzzHook", reinterpret_cast<RexxFunctionHandler*>(fuzzHook));
    RexxRegisterFunctionExe("KesVersion", reinterpret_cast<RexxFunctionHandler*>(KESVERSION));
    RexxRegisterFunctionExe("KesLoadFuncs", reinterpret_cast<RexxFunctionHandler*>(KESLOADFUNCS));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gData = data;
    gSize = size;
    gHookRan = false;
    static char source[] = "call FuzzHook\n";
    RXSTRING instore[2];
    instore[0].strptr = source;
    instore[0].strlength = sizeof source - 1;
    instore[1].strptr = nullptr;
    instore[1].strlength = 0;
    SHORT programRc = 0;
    RXSTRING result;
    result.strptr = nullptr;
    result.strlength = 0;
    const APIRET rc = RexxStart(0, nullptr, "stem_names", instore, "SYSTEM", RXCOMMAND, nullptr, &programRc, &result);
    if (result.strptr != nullptr) {
        RexxFreeMemory(result.strptr);
    }
    if (instore[1].strptr != nullptr) {
        RexxFreeMemory(instore[1].strptr);
    }
    if (rc != 0 || !gHookRan) {
        report("stem names: the Rexx program did not run the hook (RexxStart " + std::to_string(rc) + ")");
    }
    return 0;
}
