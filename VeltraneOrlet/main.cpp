#include "VeltraneOrlet/HeadlessCommands.hpp"
#include "VeltraneOrlet/WindowEntry.hpp"

#include "OrletCore/platform/FileSizeLimit.hpp"
#include "OrletCore/platform/ProcessEnd.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // A write past the file-size limit fails like any other write rather than killing the program
    // halfway through a journal line.
    OrletCore::platform::ignoreFileSizeLimitSignal();
    std::vector<std::string> arguments(argv, argv + argc);
    // The headless modes run first, before any window or Qt object exists, and end the process
    // themselves.
    VeltraneOrlet::HeadlessCommands::runIfRequested(arguments);

    const int status = VeltraneOrlet::WindowEntry::run(argc, argv, std::move(arguments));
    // Ends at once: no destructor runs under worker threads that are still busy.
    OrletCore::platform::ProcessEnd::now(status);
}
