#pragma once

#include <string>
#include <vector>

namespace VeltraneOrlet::WindowEntry {

// The library beside the program that holds the windowed application, and the function in it.
inline constexpr const char* libraryName = "libVeltraneOrletWindow.so";
inline constexpr const char* entryName = "veltraneOrletRunWindow";
using Entry = int (*)(int* argc, char** argv, std::vector<std::string>* arguments);

// Loads the library from the program's own folder and runs the windowed application; answers its
// exit status, or 1 with a line on standard error when the library cannot be loaded.
int run(int& argc, char** argv, std::vector<std::string> arguments);

} // namespace VeltraneOrlet::WindowEntry
