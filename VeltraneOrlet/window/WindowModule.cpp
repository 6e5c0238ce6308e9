// The windowed application as a library of its own, which the program loads only when no headless
// switch was given: a headless run then starts without mapping Qt and everything it pulls in.
#include "VeltraneOrlet/WindowEntry.hpp"
#include "VeltraneOrlet/views/VeltraneOrletApp.hpp"

#include <utility>

extern "C" __attribute__((visibility("default"))) int veltraneOrletRunWindow(int* argc, char** argv,
                                                                             std::vector<std::string>* arguments)
{
    return VeltraneOrlet::VeltraneOrletApp::run(*argc, argv, std::move(*arguments));
}
