/*
 * Finds the running program's folder through the process table's link to it, and looks up a symbol
 * in a library whose handle is never closed, which keeps the returned address valid.
 */
#include "OrletCore/platform/SharedLibrary.hpp"

#include "OrletCore/platform/ProcessTable.hpp"

#include <dlfcn.h>
#include <unistd.h>

namespace OrletCore::platform {

std::string programFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink(ownEntryPath("exe").c_str(), path.data(), path.size());
    // readlink cuts a long target short without an error, so a length that fills all 4096 bytes
    // counts as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return ".";
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

LoadedSymbol loadSymbol(const std::string& libraryPath, const char* name)
{
    void* const handle = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return {nullptr, ::dlerror()};
    ::dlerror();
    void* const address = ::dlsym(handle, name);
    if (address == nullptr) return {nullptr, std::string(name) + " is missing from " + libraryPath};
    return {address, ""};
}

} // namespace OrletCore::platform
