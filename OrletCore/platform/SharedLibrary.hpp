#pragma once

#include <string>

namespace OrletCore::platform {

// The folder that holds the running program; "." when the system does not say.
std::string programFolder();

// A function or object found in a shared library that stays loaded until the process ends.
struct LoadedSymbol {
    void* address = nullptr; // null when the library or the name could not be had
    std::string error;       // the loader's reason, when it could not
};
LoadedSymbol loadSymbol(const std::string& libraryPath, const char* name);

} // namespace OrletCore::platform
