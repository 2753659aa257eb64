#pragma once

#include "saa.h"

namespace kes {

// Sets one variable of the Rexx program whose external function is running
// on this thread, name taken exactly as given. 0 when it was set, 1 when
// the interpreter refused it.
int setRexxVariable(const char* name, ULONG nameLength, const char* value, ULONG valueLength);

// The upper-case mapping of the C locale, whatever locale the process runs in.
constexpr char toUpperC(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace kes
