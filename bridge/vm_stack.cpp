#include "bridge/vm_stack.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kes {

namespace {

constexpr std::size_t kVmDefaultStack = std::size_t{1} << 20;
// What an unlimited stack is taken as: deeper than any Rexx program needs.
constexpr std::size_t kUnlimitedStack = std::size_t{64} << 20;
// A jint holds the size for the older creation record too.
constexpr std::size_t kLargestStack = std::size_t{1} << 30;

bool userSetStack(const char* variable) {
    const char* options = std::getenv(variable);
    return options != nullptr && (std::strstr(options, "-Xss") != nullptr || std::strstr(options, "ThreadStackSize") != nullptr);
}

}  // namespace

std::optional<std::size_t> stackForCreatingThread() {
    if (static_cast<pid_t>(syscall(SYS_gettid)) != getpid()) {
        return std::nullopt;  // a thread of its own size, which the VM reads right
    }
    if (userSetStack("JAVA_TOOL_OPTIONS") || userSetStack("_JAVA_OPTIONS")) {
        return std::nullopt;
    }
    struct rlimit limit {};
    if (getrlimit(RLIMIT_STACK, &limit) != 0) {
        return std::nullopt;
    }
    const std::size_t size = limit.rlim_cur == RLIM_INFINITY ? kUnlimitedStack
                                                             : static_cast<std::size_t>(limit.rlim_cur);
    if (size <= kVmDefaultStack) {
        return std::nullopt;
    }
    return size < kLargestStack ? size : kLargestStack;
}

}  // namespace kes
