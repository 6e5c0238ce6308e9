#include "OrletCore/platform/SocketPeer.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {
using OrletCore::platform::currentUser;
using OrletCore::platform::socketPeerUser;

TEST(SocketPeer, TheOtherEndOfALocalSocketIsThisUser)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    EXPECT_EQ(socketPeerUser(ends[0]), currentUser());
    EXPECT_EQ(currentUser(), static_cast<std::uint32_t>(::geteuid()));
    ::close(ends[0]);
    ::close(ends[1]);

    // A pipe has no peer to tell of, and a closed descriptor nothing at all.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(socketPeerUser(pipe[0]), std::nullopt);
    ::close(pipe[0]);
    ::close(pipe[1]);
    EXPECT_EQ(socketPeerUser(pipe[0]), std::nullopt);
}

} // namespace
