// Assembling the JNI 1.1 build's class path from the VM's default and the user's.
#pragma once

#include <cstddef>

namespace kes {

// The class path holds at most this many bytes, so it always fits 1024.
constexpr std::size_t kMaxClassPath = 1023;

// The platform's path separator: ';' would make one bogus entry here.
#if defined(_WIN32) || defined(__OS2__)
constexpr char kPathSeparator = ';';
#else
constexpr char kPathSeparator = ':';
#endif

// Joins the two parts with the separator (written even when a part is
// empty) into `out`, the user's part first when `prepend`. False, with
// nothing written, when the result would exceed kMaxClassPath bytes; the
// lengths are measured first, so a part of any length is safe to pass.
bool assembleClassPath(const char* defaultPath, const char* userPath, bool prepend, char* out,
                       std::size_t outSize);

}  // namespace kes
