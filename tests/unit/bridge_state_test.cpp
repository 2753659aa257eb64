// Parking and restoring the bridge state. Each test runs on a thread of its
// own: the state belongs to the thread, so a new thread starts from a state
// nothing has touched, whatever ran before.
#include "bridge/bridge_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <thread>

namespace {

using kes::BridgeSlot;
using kes::bridgeState;
using kes::parkBridgeState;
using kes::restoreBridgeState;

// Distinct, recognisable handles; nothing ever dereferences them.
template <typename T>
T fake(std::uintptr_t n) {
    return reinterpret_cast<T>(n);
}

BridgeSlot slot(std::uintptr_t base) {
    BridgeSlot s;
    s.jvm = fake<JavaVM*>(base + 1);
    s.env = fake<JNIEnv*>(base + 2);
    s.target = fake<jobject>(base + 3);
    s.callMethod = fake<jmethodID>(base + 4);
    s.targetGlobalRef = fake<jobject>(base + 5);
    return s;
}

void expectSlot(const BridgeSlot& expected, const BridgeSlot& actual, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_EQ(expected.jvm, actual.jvm);
    EXPECT_EQ(expected.env, actual.env);
    EXPECT_EQ(expected.target, actual.target);
    EXPECT_EQ(expected.callMethod, actual.callMethod);
    EXPECT_EQ(expected.targetGlobalRef, actual.targetGlobalRef);
}

const BridgeSlot kEmpty{};

void onFreshThread(const std::function<void()>& body) {
    std::thread t(body);
    t.join();
}

TEST(BridgeState, StartsAllNull) {
    onFreshThread([] {
        expectSlot(kEmpty, bridgeState().active, "active");
        expectSlot(kEmpty, bridgeState().parked, "parked");
        EXPECT_FALSE(bridgeState().active.inUse());
    });
}

TEST(BridgeState, ParkMovesAnActiveSlotInUse) {
    onFreshThread([] {
        bridgeState().active = slot(0x100);
        EXPECT_EQ(1, parkBridgeState());
        expectSlot(slot(0x100), bridgeState().parked, "parked");
        expectSlot(kEmpty, bridgeState().active, "active");
    });
}

TEST(BridgeState, ParkOverwritesWhatWasParked) {
    onFreshThread([] {
        bridgeState().parked = slot(0x100);
        bridgeState().active = slot(0x200);
        EXPECT_EQ(1, parkBridgeState());
        expectSlot(slot(0x200), bridgeState().parked, "parked");
        expectSlot(kEmpty, bridgeState().active, "active");
    });
}

// The second park moves an empty slot over the parked VM: the handle is lost.
TEST(BridgeState, ParkTwiceLeavesBothSlotsEmpty) {
    onFreshThread([] {
        bridgeState().active = slot(0x100);
        EXPECT_EQ(1, parkBridgeState());
        EXPECT_EQ(1, parkBridgeState());
        expectSlot(kEmpty, bridgeState().active, "active");
        expectSlot(kEmpty, bridgeState().parked, "parked");
    });
}

TEST(BridgeState, ParkOnAFreshStateAnswersOneAndChangesNothing) {
    onFreshThread([] {
        EXPECT_EQ(1, parkBridgeState());
        expectSlot(kEmpty, bridgeState().active, "active");
        expectSlot(kEmpty, bridgeState().parked, "parked");
    });
}

TEST(BridgeState, RestoreAfterParkBringsTheSlotBackAndKeepsTheCopy) {
    onFreshThread([] {
        bridgeState().active = slot(0x100);
        parkBridgeState();
        restoreBridgeState();
        expectSlot(slot(0x100), bridgeState().active, "active");
        expectSlot(slot(0x100), bridgeState().parked, "parked");
    });
}

// Attached from Java: no VM of our own, yet the other four fields travel.
TEST(BridgeState, ParkAndRestoreCarryASlotWithoutVm) {
    onFreshThread([] {
        BridgeSlot attached = slot(0x300);
        attached.jvm = nullptr;
        attached.targetGlobalRef = nullptr;
        bridgeState().active = attached;
        parkBridgeState();
        expectSlot(attached, bridgeState().parked, "parked");
        restoreBridgeState();
        expectSlot(attached, bridgeState().active, "active");
    });
}

// Restore copies without looking: an empty parked slot empties the active one.
TEST(BridgeState, RestoreWithNothingParkedEmptiesTheActiveSlot) {
    onFreshThread([] {
        bridgeState().active = slot(0x100);
        restoreBridgeState();
        expectSlot(kEmpty, bridgeState().active, "active");
        expectSlot(kEmpty, bridgeState().parked, "parked");
    });
}

TEST(BridgeState, InUseMeansAVmOrAnEnvironment) {
    struct Case {
        const char* name;
        BridgeSlot slot;
        bool inUse;
    };
    BridgeSlot vmOnly, envOnly, targetOnly, methodAndGlobal;
    vmOnly.jvm = fake<JavaVM*>(1);
    envOnly.env = fake<JNIEnv*>(2);
    targetOnly.target = fake<jobject>(3);
    methodAndGlobal.callMethod = fake<jmethodID>(4);
    methodAndGlobal.targetGlobalRef = fake<jobject>(5);
    const Case cases[] = {
        {"empty", kEmpty, false},          {"jvm only", vmOnly, true},
        {"env only", envOnly, true},       {"target only", targetOnly, false},
        {"method and global", methodAndGlobal, false}, {"all five", slot(0x100), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.inUse, c.slot.inUse()) << c.name;
    }
}

// One interpreter thread's connection is invisible to another and survives
// whatever the other parks or restores.
TEST(BridgeState, EachThreadHasItsOwnState) {
    onFreshThread([] {
        bridgeState().active = slot(0x100);
        bridgeState().parked = slot(0x200);
        onFreshThread([] {
            expectSlot(kEmpty, bridgeState().active, "other thread's active");
            expectSlot(kEmpty, bridgeState().parked, "other thread's parked");
            bridgeState().active = slot(0x300);
            parkBridgeState();
            restoreBridgeState();
        });
        expectSlot(slot(0x100), bridgeState().active, "active");
        expectSlot(slot(0x200), bridgeState().parked, "parked");
    });
}

}  // namespace
