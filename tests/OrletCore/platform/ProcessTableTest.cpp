#include "OrletCore/platform/ProcessTable.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace OrletCore;

// The count of processes started moves with every process the kernel starts, and only forward.
TEST(ProcessTable, CountsEveryProcessStarted)
{
    const auto before = platform::processesStarted();
    ASSERT_TRUE(before.has_value());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const auto after = platform::processesStarted();
    ASSERT_TRUE(after.has_value());
    EXPECT_GT(*after, *before);
}

} // namespace
