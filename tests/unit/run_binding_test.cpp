// What a run started from Java leaves bound on its thread. Each case runs
// on a thread of its own, since the state belongs to the thread. Handles
// are recognisable fakes that nothing dereferences: the release of a
// replaced global reference, the one step that would, is left to the
// Java tests with a real VM.
#include "bridge/bridge_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <thread>

namespace {

using kes::BridgeSlot;
using kes::bridgeState;

template <typename T>
T fake(std::uintptr_t n) {
    return reinterpret_cast<T>(n);
}

JNIEnv* const kRunEnv = fake<JNIEnv*>(0x10);
jobject const kRunTarget = fake<jobject>(0x11);
jmethodID const kRunMethod = fake<jmethodID>(0x12);

// A VM created from Rexx with an object bound for good.
BridgeSlot boundFromRexx() {
    BridgeSlot s;
    s.jvm = fake<JavaVM*>(0x101);
    s.env = fake<JNIEnv*>(0x102);
    s.target = fake<jobject>(0x103);
    s.callMethod = fake<jmethodID>(0x104);
    s.targetGlobalRef = s.target;
    return s;
}

bool same(const BridgeSlot& a, const BridgeSlot& b) {
    return a.jvm == b.jvm && a.env == b.env && a.target == b.target && a.callMethod == b.callMethod &&
           a.targetGlobalRef == b.targetGlobalRef;
}

void onFreshThread(const std::function<void()>& body) {
    std::thread(body).join();
}

struct Case {
    const char* name;
    BridgeSlot before;                      // what the thread had bound when the run began
    std::function<void()> duringRun;        // what the run's KES calls did to the state
    std::function<BridgeSlot()> activeAfter;
    std::function<BridgeSlot()> parkedAfter;
};

TEST(RunBinding, PutsBackWhatTheThreadHadUnlessTheRunBoundForGood) {
    const BridgeSlot empty{};
    const jobject kept = fake<jobject>(0x201);
    const Case cases[] = {
        {"a thread with nothing bound has nothing bound after the run", empty, [] {},
         [=] { return empty; }, [=] { return empty; }},
        {"the outer program's binding comes back after a nested run", boundFromRexx(), [] {},
         [] { return boundFromRexx(); }, [=] { return empty; }},
        {"an object bound for good during the run stays bound", empty,
         [=] { kes::bindForGood(kRunEnv, kept, kRunMethod); },
         [=] {
             BridgeSlot s;
             s.env = kRunEnv;
             s.target = kept;
             s.callMethod = kRunMethod;
             s.targetGlobalRef = kept;
             return s;
         },
         [=] { return empty; }},
        {"a slot parked during the run keeps its own object, not the run's", boundFromRexx(),
         [] { kes::parkBridgeState(); }, [] { return boundFromRexx(); },
         [] {
             // Parked while the run's object was bound: the run's local
             // reference gives way to the slot's global one.
             BridgeSlot s = boundFromRexx();
             s.env = kRunEnv;
             s.callMethod = kRunMethod;
             return s;
         }},
    };
    for (const Case& c : cases) {
        onFreshThread([&] {
            bridgeState().active = c.before;
            {
                kes::RunBinding run(kRunEnv, kRunTarget, kRunMethod);
                EXPECT_EQ(kRunTarget, bridgeState().active.target) << c.name;
                EXPECT_TRUE(bridgeState().active.bound()) << c.name;
                c.duringRun();
            }
            EXPECT_TRUE(same(c.activeAfter(), bridgeState().active)) << c.name << ": active";
            EXPECT_TRUE(same(c.parkedAfter(), bridgeState().parked)) << c.name << ": parked";
        });
    }
}

TEST(RunBinding, NestedRunsUnwindLevelByLevel) {
    onFreshThread([] {
        bridgeState().active = boundFromRexx();
        {
            kes::RunBinding outer(kRunEnv, kRunTarget, kRunMethod);
            {
                kes::RunBinding inner(kRunEnv, fake<jobject>(0x301), kRunMethod);
                EXPECT_EQ(fake<jobject>(0x301), bridgeState().active.target);
            }
            EXPECT_EQ(kRunTarget, bridgeState().active.target);
        }
        EXPECT_TRUE(same(boundFromRexx(), bridgeState().active));
    });
}

}  // namespace
