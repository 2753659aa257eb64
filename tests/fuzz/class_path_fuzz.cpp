// Assembling the JNI 1.1 build's class path from parts of any length and an
// output buffer of any size: the result is exactly the two parts joined in
// the order asked for, or false with the buffer untouched, as the header
// promises; and nothing is read or written outside the blocks given.
//
// Input: a flag byte (bit 0: prepend), three 16-bit lengths (little end
// first): the default part, the user's part and the output buffer; the rest
// is the text the parts are cut from, repeated as often as their lengths
// need. A part ends at its first NUL, as any C string does.
#include "bridge/class_path.h"

#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kGuard = '\x5A';

std::unique_ptr<char[]> part(const std::uint8_t* text, std::size_t textSize, std::size_t offset, std::size_t length) {
    std::unique_ptr<char[]> s(new char[length + 1]);
    for (std::size_t i = 0; i < length; ++i) {
        s[i] = textSize == 0 ? 'x' : static_cast<char>(text[(offset + i) % textSize]);
    }
    s[length] = '\0';
    return s;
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

[[noreturn]] void finding(const char* what, std::size_t defaultLength, std::size_t userLength, bool prepend,
                          std::size_t outSize) {
    char text[256];
    std::snprintf(text, sizeof text, "class path: %s (default %zu bytes, user %zu bytes, %s, buffer %zu bytes)", what,
                  defaultLength, userLength, prepend ? "prepend" : "append", outSize);
    report(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) {
        return 0;
    }
    const bool prepend = (data[0] & 1) != 0;
    auto length16 = [&](std::size_t at) { return static_cast<std::size_t>(data[at] | (data[at + 1] << 8)); };
    const std::size_t defaultLength = length16(1);
    const std::size_t userLength = length16(3);
    const std::size_t outSize = length16(5);
    const std::uint8_t* text = data + 7;
    const std::size_t textSize = size - 7;

    const auto defaultPath = part(text, textSize, 0, defaultLength);
    const auto userPath = part(text, textSize, textSize / 2, userLength);
    // Exactly outSize bytes, so that a write past it shows.
    std::unique_ptr<char[]> out(new char[outSize == 0 ? 1 : outSize]);
    std::memset(out.get(), kGuard, outSize);

    const bool ok = kes::assembleClassPath(defaultPath.get(), userPath.get(), prepend, out.get(), outSize);

    const std::string first = prepend ? userPath.get() : defaultPath.get();
    const std::string second = prepend ? defaultPath.get() : userPath.get();
    const std::string expected = first + kes::kPathSeparator + second;
    const bool fits = expected.size() <= kes::kMaxClassPath && expected.size() + 1 <= outSize;
    if (ok != fits) {
        finding(ok ? "accepted a class path that does not fit" : "refused a class path that fits",
                std::strlen(defaultPath.get()), std::strlen(userPath.get()), prepend, outSize);
    }
    if (ok && std::memcmp(out.get(), expected.c_str(), expected.size() + 1) != 0) {
        finding("wrote something else than the parts joined", std::strlen(defaultPath.get()),
                std::strlen(userPath.get()), prepend, outSize);
    }
    if (!ok) {
        for (std::size_t i = 0; i < outSize; ++i) {
            if (out[i] != kGuard) {
                finding("wrote into the buffer and answered false", std::strlen(defaultPath.get()),
                        std::strlen(userPath.get()), prepend, outSize);
            }
        }
    }
    return 0;
}
