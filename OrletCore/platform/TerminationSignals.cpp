/*
 * Carries SIGTERM and SIGINT into an event loop through a pipe: the handler writes a byte, the
 * read end becomes readable, and drain empties it.
 */
#include "OrletCore/platform/TerminationSignals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace OrletCore::platform::TerminationSignals {
namespace {

int writeEnd = -1;

extern "C" void onTermination(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1); // a full pipe already signals
    errno = saved;
}

} // namespace

std::optional<int> watch()
{
    static std::once_flag once;
    static std::optional<int> readEnd;
    std::call_once(once, [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
        // Set before the handlers go in, as a signal may arrive right after.
        writeEnd = ends[1];
        struct sigaction action = {};
        action.sa_handler = onTermination;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) return;
        readEnd = ends[0];
    });
    return readEnd;
}

void drain(int descriptor)
{
    char buffer[64];
    // The pipe does not block, so reading it empty fails and ends the loop.
    while (::read(descriptor, buffer, sizeof buffer) > 0) {
    }
}

} // namespace OrletCore::platform::TerminationSignals
