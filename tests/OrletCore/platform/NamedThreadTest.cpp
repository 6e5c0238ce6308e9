/*
 * Checks that a thread keeps its full name while the kernel gets a shortened one, that it has at
 * least the stack asked for, and that its handle cannot simply be dropped.
 */
#include "OrletCore/platform/NamedThread.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

namespace {
using namespace OrletCore::platform;

TEST(NamedThread, KeepsTheFullNameAndGivesTheKernelFifteenBytes)
{
    std::string full, kernel;
    std::size_t stack = 0;
    NamedThread thread("orlet.uninstall-plan", 1 << 20, [&] {
        full = currentThreadName();
        kernel = kernelThreadName();
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    });
    // The thread writes its findings through references, so they may be read only after the join.
    thread.join();
    EXPECT_EQ(full, "orlet.uninstall-plan");
    // Linux allows 16 bytes including the final null, so the 20-byte name loses "-plan".
    EXPECT_EQ(kernel, "orlet.uninstall");
    EXPECT_GE(stack, std::size_t{1} << 20);
    EXPECT_EQ(currentThreadName(), "") << "the caller's own name is untouched";
}

TEST(NamedThread, KernelNameNeverSplitsACharacter)
{
    EXPECT_EQ(kernelName("orlet.scan"), "orlet.scan");
    EXPECT_EQ(kernelName("abcdefghijklmn\xC3\xA9"), "abcdefghijklmn"); // é would straddle byte 15
    EXPECT_EQ(kernelName("abcdefghijklmno"), "abcdefghijklmno");
}

TEST(NamedThread, ProcessorCountIsPositive)
{
    EXPECT_GE(processorCount(), 1u);
}

TEST(NamedThreadDeathTest, AHandleMustBeJoinedOrDetached)
{
    EXPECT_DEATH({ NamedThread thread("orlet.test", NamedThread::defaultStack, [] {}); },
                 "neither joined nor detached");
}

} // namespace
