#include "bridge/thread_context.h"

namespace kes {

namespace {
thread_local ThreadContext context;
}  // namespace

ThreadContext& thisThread() { return context; }

}  // namespace kes
