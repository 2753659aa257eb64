#include "saa.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kes {

APIRET answer(PRXSTRING result, const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(result->strptr, text, length + 1);
    result->strlength = length;
    return kValidCall;
}

APIRET fail(PRXSTRING result, const char* code, const char* format, ...) {
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
    }
    answer(result, code);
    return kInvalidCall;
}

bool placeResult(PRXSTRING result, const char* bytes, std::size_t length) {
    char* target = result->strptr;
    if (length >= kResultBufferSize || target == nullptr) {
        target = static_cast<char*>(RexxAllocateMemory(length + 1));
        if (target == nullptr) {
            return false;
        }
        result->strptr = target;
    }
    std::memcpy(target, bytes, length);
    target[length] = '\0';
    result->strlength = length;
    return true;
}

}  // namespace kes
