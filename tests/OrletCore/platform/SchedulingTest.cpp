#include "OrletCore/platform/Scheduling.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace {
using namespace OrletCore::platform;

TEST(Scheduling, TheCallerIsAmongTheRunnableThreads)
{
    const auto runnable = runnableThreads();
    ASSERT_TRUE(runnable) << "the kernel says how many threads are runnable";
    EXPECT_GE(*runnable, 1u);
}

// Short turns keep the thread's priority, and the scheduler's own turn comes back at the end.
TEST(Scheduling, ShortTimeSlicesKeepThePriorityAndEnd)
{
    std::thread([] {
        const auto own = timeSliceNanos();
        if (!own) GTEST_SKIP() << "the kernel does not say a thread's turn";
        ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5), 0);
        {
            const ShortTimeSlices turns;
            EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), 5);
            if (*own == shortTimeSliceNanos) GTEST_SKIP() << "the scheduler's own turn is as short";
            const auto inside = timeSliceNanos();
            ASSERT_TRUE(inside);
            // Kernels before 6.12 take the request and keep their own turn.
            if (*inside == *own) GTEST_SKIP() << "this kernel gives every thread the same turn";
            EXPECT_EQ(*inside, shortTimeSliceNanos);
        }
        EXPECT_EQ(timeSliceNanos(), own);
        EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), 5);
    }).join();
}

} // namespace
