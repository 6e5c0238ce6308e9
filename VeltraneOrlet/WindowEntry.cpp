/*
 * Finds the windowed application's library at run time and hands control to its single entry
 * function.
 */
#include "VeltraneOrlet/WindowEntry.hpp"

#include "OrletCore/platform/SharedLibrary.hpp"

#include <cstdio>
#include <utility>

namespace VeltraneOrlet::WindowEntry {

int run(int& argc, char** argv, std::vector<std::string> arguments)
{
    const OrletCore::platform::LoadedSymbol entry =
        OrletCore::platform::loadSymbol(OrletCore::platform::programFolder() + "/" + libraryName, entryName);
    if (entry.address == nullptr) {
        std::fprintf(stderr, "VeltraneOrlet: the window could not be loaded: %s\n", entry.error.c_str());
        return 1;
    }
    // The callee receives addresses, so it can change argc in the caller and may use the argument
    // list until it returns.
    return reinterpret_cast<Entry>(entry.address)(&argc, argv, &arguments);
}

} // namespace VeltraneOrlet::WindowEntry
