/*
 * Drives platform::Timing with a clock set by hand, so deadlines are checked to the millisecond
 * without sleeping. A wait gets its length only when timedOut is asked, while a pause gets its
 * length and next step at the start and hands the step over through pauseOver. Both are scaled by
 * percentages, and wakeAt gives the deadline still ahead.
 */
#include "platform/timing.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace {

using engine_test::FakeClock;

TEST(Timing, TimeOutFiresAtItsScaledDeadlineAcrossTheWrap)
{
    FakeClock clock(0);
    clock.t = 0xFFFFFF00u;
    platform::Timing timing(clock, 50);
    timing.startWait();
    const uint32_t due = 0xFFFFFF00u + 1500 + 1;  // half of 3000 ms, then the first tick past it; wraps to 0x4DD
    clock.t = due - 1;
    timing.beginPass();
    EXPECT_FALSE(timing.timedOut(3000));
    EXPECT_EQ(timing.wakeAt(), due);
    clock.t = due;
    timing.beginPass();
    EXPECT_TRUE(timing.timedOut(3000));
    EXPECT_EQ(timing.wakeAt(), std::nullopt);
}

TEST(Timing, PauseHandsOverItsNextStepWhenDue)
{
    FakeClock clock(0);
    clock.t = 1000;
    platform::Timing timing(clock);
    timing.pauseThen(10, 12);
    EXPECT_TRUE(timing.pausing());
    clock.t = 1009;
    // A pause of 10 begun at 1000 is due at 1010 exactly, without the extra tick that a time-out
    // adds.
    EXPECT_EQ(timing.pauseOver(), std::nullopt);
    EXPECT_EQ(timing.wakeAt(), 1010u);
    clock.t = 1010;
    timing.beginPass();
    EXPECT_EQ(timing.pauseOver(), 12);
    EXPECT_FALSE(timing.pausing());
    EXPECT_EQ(timing.wakeAt(), std::nullopt);
}

TEST(Timing, TimeOutsTakeTheirOwnScaleWhenGiven)
{
    FakeClock clock(0);
    platform::Timing timing(clock, 1, 50);
    timing.pauseThen(1000, 3);  // 10 ms
    timing.startWait();
    clock.t = 10;
    EXPECT_EQ(timing.pauseOver(), 3);
    clock.t = 1500;
    timing.beginPass();
    EXPECT_FALSE(timing.timedOut(3000));  // 1500 ms
    clock.t = 1501;
    EXPECT_TRUE(timing.timedOut(3000));
}

} // namespace
