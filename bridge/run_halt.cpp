#include "bridge/run_halt.h"

#define INCL_REXXSAA
#include <rexxsaa.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace kes {

namespace {

using Slot = HaltRegistration::Slot;

std::mutex haltLock;
std::vector<Slot*> slots;  // runs under way, under haltLock
thread_local Slot* currentSlot = nullptr;  // the innermost run of this thread
struct sigaction previousAction {};
int haltSignal = 0;

void deliver(Slot& slot) {
    if (!slot.delivered.exchange(true)) {
        RexxSetHalt(0, 0);
    }
}

void onHaltSignal(int sig, siginfo_t* info, void* context) {
    Slot* slot = currentSlot;
    if (slot != nullptr && slot->requested.load()) {
        deliver(*slot);
        return;
    }
    // Not ours: whoever had the signal before gets it.
    if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
        previousAction.sa_sigaction(sig, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(sig);
    }
}

// A real-time signal the VM leaves alone: HotSpot takes SIGUSR2, glibc the
// first two real-time ones.
const bool installed = [] {
    haltSignal = SIGRTMIN + 6;
    struct sigaction action {};
    action.sa_sigaction = onHaltSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(haltSignal, &action, &previousAction) == 0;
}();

}  // namespace

bool haltSignalReady() { return installed; }

bool haltRun(jlong runId) {
    std::lock_guard<std::mutex> lock(haltLock);
    for (Slot* slot : slots) {
        if (slot->id == runId) {
            slot->requested = true;
            pthread_kill(slot->thread, haltSignal);
            return true;
        }
    }
    return false;
}

HaltRegistration::HaltRegistration(JNIEnv* env, jobject control, jfieldID id, jfieldID requested)
    : outer_(currentSlot) {
    slot_.id = env->GetLongField(control, id);
    slot_.thread = pthread_self();
    {
        // Read under the lock: a halt asked for after this finds the slot,
        // one asked for before set the field first.
        std::lock_guard<std::mutex> lock(haltLock);
        slots.push_back(&slot_);
        slot_.requested = env->GetBooleanField(control, requested) == JNI_TRUE;
    }
    currentSlot = &slot_;
    if (slot_.requested) {
        deliver(slot_);
    }
}

HaltRegistration::~HaltRegistration() {
    // The signal handler must stop seeing the slot before it goes.
    currentSlot = outer_;
    std::lock_guard<std::mutex> lock(haltLock);
    slots.erase(std::find(slots.begin(), slots.end(), &slot_));
}

}  // namespace kes
