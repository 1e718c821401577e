/*
 * Checks that a handle's lock turns away a callback whose end the lock's holder awaits, and lets
 * other callers wait their turn.
 */
#include "common/HandleGate.h"

#include <gtest/gtest.h>

#include <future>

namespace {

constexpr CHandleGate::Kinds kImage = 1;
constexpr CHandleGate::Kinds kEvent = 2;

// Tries the lock on another thread marked as a callback; the future tells whether it got in.
std::future<bool> CallFromCallback(CHandleGate& gate, CHandleGate::Kinds kind)
{
    return std::async(std::launch::async, [&gate, kind] {
        const CHandleGate::InCallback mark(gate, kind);
        return static_cast<bool>(CHandleGate::Lock(gate));
    });
}

}  // namespace

TEST(HandleGate, TurnsAwayOnlyTheCallbacksThatAreAwaited)
{
    CHandleGate gate;
    // Outlives the block, because the future's destructor waits for its thread, which cannot
    // finish while outer is held.
    std::future<bool> event;
    {
        const CHandleGate::Lock outer(gate);
        ASSERT_TRUE(CHandleGate::Lock(gate));
        auto image = CallFromCallback(gate, kImage);
        event = CallFromCallback(gate, kEvent);
        EXPECT_EQ(image.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);

        // Turns away even the image callback that is already waiting for the lock.
        const CHandleGate::Awaiting awaiting(gate, kImage);
        EXPECT_FALSE(image.get());
        EXPECT_EQ(event.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    }
    EXPECT_TRUE(event.get());
    // With awaiting gone, callbacks of that kind get in again.
    EXPECT_TRUE(CallFromCallback(gate, kImage).get());
}

TEST(HandleGate, ACallbackOfAnotherHandleIsAnOrdinaryCaller)
{
    CHandleGate gate;
    CHandleGate other;
    const CHandleGate::Awaiting awaiting(gate, CHandleGate::kAllKinds);
    const CHandleGate::InCallback mark(other, kImage);

    EXPECT_TRUE(other.CallerIsIn(kImage));
    EXPECT_FALSE(gate.CallerIsIn(CHandleGate::kAllKinds));
    EXPECT_TRUE(CHandleGate::Lock(gate));
}
