/*
 * Sets the process's handling of SIGXFSZ to ignore with a single sigaction call.
 */
#include "OrletCore/platform/FileSizeLimit.hpp"

#include <csignal>

namespace OrletCore::platform {

void ignoreFileSizeLimitSignal()
{
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace OrletCore::platform
