// A thread's turns on a CPU: short ones while a scope lives, and the ones it had after, nested or not.
#include "platform/sys/turns/ShortTurns.h"
#include "tests/platform/sys/TaskTurn.h"

#include <gtest/gtest.h>

TEST(ShortTurns, AScopeGivesShortTurnsAndTheTurnsTheThreadHadAfter) {
    const std::uint64_t own = systest::TurnOf(0);
    if (own == 0) {
        GTEST_SKIP() << "this system reports no turn of its own for a thread";
    }
    ASSERT_NE(own, sys::kShortTurnNanoseconds);
    {
        const sys::ShortTurnsWhile outer;
        EXPECT_EQ(systest::TurnOf(0), sys::kShortTurnNanoseconds);
        {
            const sys::ShortTurnsWhile inner;
            EXPECT_EQ(systest::TurnOf(0), sys::kShortTurnNanoseconds);
        }
        EXPECT_EQ(systest::TurnOf(0), sys::kShortTurnNanoseconds) << "the inner scope took the outer one's turns";
    }
    EXPECT_EQ(systest::TurnOf(0), own);
    ASSERT_TRUE(sys::AskForShortTurns());
    EXPECT_EQ(systest::TurnOf(0), sys::kShortTurnNanoseconds);
    ASSERT_TRUE(sys::TakeSystemTurns());
    EXPECT_EQ(systest::TurnOf(0), own);
}
