#include "OrletCore/paths/FullDiskAccess.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace OrletCore::FullDiskAccess {
namespace {

std::string under(const std::string& home, const char* relative)
{
    return (home.ends_with('/') ? home : home + "/") + relative;
}

} // namespace

std::optional<bool> isGranted(const std::string& home)
{
    const std::string database = under(home, "Library/Application Support/com.apple.TCC/TCC.db");
    struct stat info{};
    if (::stat(database.c_str(), &info) == 0) {
        const int fd = ::open(database.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }

    const std::string safari = under(home, "Library/Safari");
    if (::stat(safari.c_str(), &info) == 0) {
        DIR* listing = ::opendir(safari.c_str());
        if (listing == nullptr) return false;
        errno = 0;
        while (::readdir(listing) != nullptr) {
        }
        const bool listed = errno == 0;
        ::closedir(listing);
        return listed;
    }
    return std::nullopt;
}

} // namespace OrletCore::FullDiskAccess
