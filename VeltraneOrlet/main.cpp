#include "VeltraneOrlet/HeadlessCommands.hpp"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    // The headless modes run first, before any window exists, and end the process themselves.
    VeltraneOrlet::HeadlessCommands::runIfRequested(arguments);

    std::fprintf(stderr, "usage: VeltraneOrlet --scan-json ROOT [--top N]\n");
    return 2;
}
