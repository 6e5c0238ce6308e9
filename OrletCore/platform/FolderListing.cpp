/*
 * Lists a folder through one descriptor, which passes from its wrapper to the directory stream
 * once that stream exists.
 */
#include "OrletCore/platform/FolderListing.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace OrletCore::platform {
namespace {

struct ListingCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

} // namespace

Result<std::vector<std::string>> folderEntryNames(const std::string& path)
{
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (!folder) return lastError();
    const std::unique_ptr<DIR, ListingCloser> listing(::fdopendir(folder.get()));
    if (!listing) return lastError();
    folder.release(); // the listing owns the descriptor now

    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (entry == nullptr) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    // A failure midway discards the names gathered so far, so no partial list is returned.
    if (errno != 0) return lastError();
    return names;
}

} // namespace OrletCore::platform
