#include "bridge/class_path.h"

#include <cstdio>
#include <cstring>

namespace kes {

bool assembleClassPath(const char* defaultPath, const char* userPath, bool prepend, char* out,
                       std::size_t outSize) {
    const std::size_t total = std::strlen(defaultPath) + std::strlen(userPath);
    if (total > kMaxClassPath - 1 || total + 2 > outSize) {
        return false;
    }
    const char* first = prepend ? userPath : defaultPath;
    const char* second = prepend ? defaultPath : userPath;
    std::snprintf(out, outSize, "%s%c%s", first, kPathSeparator, second);
    return true;
}

}  // namespace kes
