// How much stack the VM leaves the thread that creates it.
//
// A VM created on a process's initial thread takes that thread's stack to
// be no larger than its thread stack size (-Xss, 1 MiB by default) and puts
// its guard pages there: a `regina` process that could recurse 12,000 Rexx
// levels before the VM existed then dies with SIGSEGV at about 2,400.
#pragma once

#include <cstddef>
#include <optional>

namespace kes {

// The thread stack size, in bytes, to create the VM with so that the
// calling thread keeps the stack it has: its stack limit, when it is the
// process's initial thread, the limit is above the VM's default, and the
// user has set no stack size of their own (-Xss or -XX:ThreadStackSize in
// JAVA_TOOL_OPTIONS or _JAVA_OPTIONS). Empty otherwise: the VM's default.
std::optional<std::size_t> stackForCreatingThread();

}  // namespace kes
