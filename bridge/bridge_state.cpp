#include "bridge_state.h"

namespace kes {

namespace {
// Plain pointers only, so the thread-local needs no constructor or
// destructor and costs nothing to set up when a thread first touches it.
thread_local BridgeState threadBridgeState;
}  // namespace

BridgeState& bridgeState() { return threadBridgeState; }

int parkBridgeState() {
    BridgeState& state = bridgeState();
    state.parked = state.active;
    state.active = BridgeSlot{};
    return 1;
}

void restoreBridgeState() {
    BridgeState& state = bridgeState();
    state.active = state.parked;
}

}  // namespace kes
