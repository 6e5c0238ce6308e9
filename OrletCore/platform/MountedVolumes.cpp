#include "OrletCore/platform/MountedVolumes.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/SmallFile.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace OrletCore::platform {
namespace {

constexpr std::size_t maxMountInfoBytes = 16 << 20;

std::string deviceNumber(dev_t device)
{
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

} // namespace

std::set<std::string> mountedDeviceNumbers(std::string_view text)
{
    std::set<std::string> devices;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // mount ID, parent ID, major:minor, …
        for (int skip = 0; skip < 2; ++skip) {
            const std::size_t space = line.find(' ');
            line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        }
        const std::string_view field = line.substr(0, line.find(' '));
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0 || colon + 1 == field.size()) continue;
        if (field.find_first_not_of("0123456789:") != std::string_view::npos) continue;
        devices.emplace(field);
    }
    return devices;
}

std::set<std::string> mountedVolumeUuids(const std::string& mountInfo, const std::string& byUuidFolder)
{
    std::set<std::string> uuids;
    const auto text = readSmallFile(mountInfo, maxMountInfoBytes);
    if (!text) return uuids;
    const std::set<std::string> mounted = mountedDeviceNumbers(*text);
    const Result<FileDescriptor> folder = openFolder(byUuidFolder);
    if (!folder) return uuids;
    const Result<std::vector<std::string>> names = folderEntries(folder->get());
    if (!names) return uuids;
    for (const std::string& name : *names) {
        struct stat info{};
        const std::string link = byUuidFolder + "/" + name;
        if (::stat(link.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) continue;
        if (mounted.contains(deviceNumber(info.st_rdev))) uuids.insert(name);
    }
    return uuids;
}

} // namespace OrletCore::platform
