// Halting a run of the Java API from another thread.
//
// RexxSetHalt acts on the calling thread only, so a halt is a signal sent
// to the thread running the run, whose handler calls it there. The handler
// acts only for the run that was asked to halt: a signal that arrives
// after that run ended, or on a thread in no run, does nothing.
#pragma once

#include <jni.h>
#include <pthread.h>

#include <atomic>

namespace kes {

// The signal's handler is in place (installed when the library is loaded,
// before a host looks at its handlers, so that no run changes them).
bool haltSignalReady();

// Asks the run `runId` to halt; false when no such run is under way.
bool haltRun(jlong runId);

// One run's place among the runs that can be halted, for the time of the
// run on this thread. `control`'s long field `id` names it; its boolean
// field `requested`, read once the run is in place, tells of a halt asked
// for before, which is delivered at once.
class HaltRegistration {
public:
    HaltRegistration(JNIEnv* env, jobject control, jfieldID id, jfieldID requested);
    HaltRegistration(const HaltRegistration&) = delete;
    HaltRegistration& operator=(const HaltRegistration&) = delete;
    ~HaltRegistration();

    // A halt reached the thread's interpreter while the run was in place.
    bool delivered() const { return slot_.delivered; }

    // What the halting side and the signal handler know of the run.
    struct Slot {
        jlong id = 0;
        pthread_t thread{};
        std::atomic<bool> requested{false};
        std::atomic<bool> delivered{false};
    };

private:
    Slot slot_;
    Slot* outer_;
};

}  // namespace kes
