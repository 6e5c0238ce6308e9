#include "VeltraneOrlet/HeadlessCommands.hpp"

#include "OrletCore/platform/FileSizeLimit.hpp"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // A write past the file-size limit fails like any other write rather than killing the program
    // halfway through a journal line.
    OrletCore::platform::ignoreFileSizeLimitSignal();
    const std::vector<std::string> arguments(argv, argv + argc);
    // The headless modes run first, before any window exists, and end the process themselves.
    VeltraneOrlet::HeadlessCommands::runIfRequested(arguments);

    std::fprintf(stderr, "usage: VeltraneOrlet --scan-json ROOT [--top N]\n");
    return 2;
}
