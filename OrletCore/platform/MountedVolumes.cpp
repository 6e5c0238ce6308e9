/*
 * Answers questions about mounts by matching device numbers in the text of a mountinfo file. One
 * path collects the numbers of all listed mounts and keeps the by-uuid names whose block device is
 * among them; the other finds the overlay line of one device and takes its upperdir option. Both
 * compare numbers as decimal "major:minor" text, and an unreadable file gives an empty result
 * instead of an error.
 */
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

// The next field of a line, up to a space, which is taken off with it.
std::string_view nextField(std::string_view& line)
{
    const std::size_t space = line.find(' ');
    const std::string_view field = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    return field;
}

} // namespace

std::string unescapedMountField(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs a backslash and three octal digits after it; anything else is copied as
        // it stands. For "\040" the sum below is 0 * 64 + 4 * 8 + 0 = 32, a space.
        const bool escape = text[i] == '\\' && text.size() - i > 3 &&
                            text.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos;
        if (!escape) {
            out += text[i];
            continue;
        }
        out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
        i += 3;
    }
    return out;
}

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
        // Drops a line with no colon, or with nothing before or after it, such as ":1" or "8:".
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
        // stat follows the link to the device node. The number wanted is st_rdev, the device the
        // node stands for; st_dev would be that of the file system holding the node.
        if (::stat(link.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) continue;
        if (mounted.contains(deviceNumber(info.st_rdev))) uuids.insert(name);
    }
    return uuids;
}

std::optional<std::string> overlayUpperFolder(std::string_view text, std::uint64_t device)
{
    const std::string wanted = deviceNumber(static_cast<dev_t>(device));
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // mount ID, parent ID, major:minor, root, mount point, options, optional fields up to "-",
        // then the file system's type, its source and its own options.
        (void)nextField(line);
        (void)nextField(line);
        // The comparison also takes the third field off the line, so the loop below starts at the
        // root field.
        if (nextField(line) != wanted) continue;
        // The number of optional fields varies, so fields are dropped until the "-" itself has
        // been taken off. A line without one runs empty and fails the overlay test.
        while (!line.empty() && nextField(line) != "-") {
        }
        if (nextField(line) != "overlay") continue;
        (void)nextField(line);
        std::string_view options = nextField(line);
        while (!options.empty()) {
            const std::size_t comma = options.find(',');
            const std::string_view option = options.substr(0, comma);
            options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
            // The options are split before decoding, because an escaped comma in the folder's name
            // would otherwise end it early. 9 is the length of "upperdir=".
            if (option.starts_with("upperdir=")) return unescapedMountField(option.substr(9));
        }
    }
    return std::nullopt;
}

std::optional<std::string> overlayUpperFolder(std::uint64_t device)
{
    const auto text = readSmallFile(ownEntryPath("mountinfo"), maxMountInfoBytes);
    if (!text) return std::nullopt;
    return overlayUpperFolder(*text, device);
}

} // namespace OrletCore::platform
