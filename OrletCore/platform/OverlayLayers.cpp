#include "OrletCore/platform/OverlayLayers.hpp"

#include "OrletCore/platform/MountedVolumes.hpp"
#include "OrletCore/platform/ProcessTable.hpp"
#include "OrletCore/platform/Realpath.hpp"
#include "OrletCore/platform/SmallFile.hpp"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace OrletCore::platform {
namespace {

constexpr std::size_t maxMountInfoBytes = 16 << 20;

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Whether `path` lies inside the mount point `at`.
bool liesInside(std::string_view path, std::string_view at)
{
    if (at == "/") return true;
    return path.starts_with(at) && (path.size() == at.size() || path[at.size()] == '/');
}

// The lower layers of a "lowerdir=" list, as the mounting program wrote it: separated by colons,
// a backslash taking the next character as it is; the layers after "::" hold only data.
std::vector<std::string> lowerLayers(std::string_view list)
{
    std::vector<std::string> layers(1);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == '\\' && i + 1 < list.size()) {
            layers.back() += list[++i];
        } else if (list[i] == ':') {
            if (i + 1 < list.size() && list[i + 1] == ':') break;
            layers.emplace_back();
        } else {
            layers.back() += list[i];
        }
    }
    return layers;
}

} // namespace

std::optional<OverlayPlace> overlayPlaceOf(std::string_view mountInfo, std::string_view path)
{
    // "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [TAGS...] - TYPE SOURCE SUPER-OPTIONS"
    std::optional<std::string> holder; // the mount point of the mount that holds the path
    std::string holderRoot, holderOptions;
    bool holderIsOverlay = false;
    for (const std::string_view line : split(mountInfo, '\n')) {
        const std::vector<std::string_view> fields = split(line, ' ');
        if (fields.size() < 10) continue;
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (dash + 3 >= fields.size()) continue;
        std::string mountPoint = unescapedMountField(fields[4]);
        if (!liesInside(path, mountPoint) || (holder && mountPoint.size() < holder->size())) continue;
        holder = std::move(mountPoint);
        holderRoot = unescapedMountField(fields[3]);
        holderIsOverlay = fields[dash + 1] == "overlay";
        holderOptions = std::string(fields[dash + 3]);
    }
    if (!holder || !holderIsOverlay) return std::nullopt;

    OverlayPlace place;
    const std::string_view below = *holder == "/" ? path : path.substr(holder->size());
    place.relative = (holderRoot == "/" ? "" : holderRoot) + std::string(below == "/" ? "" : below);
    std::optional<std::string> upper;
    std::vector<std::string> lowers;
    // The options are parted by commas, which the kernel escapes inside a value.
    for (const std::string_view option : split(holderOptions, ',')) {
        const std::size_t equals = option.find('=');
        const std::string_view key = option.substr(0, equals);
        const std::string value =
            equals == std::string_view::npos ? std::string() : unescapedMountField(option.substr(equals + 1));
        if (key == "upperdir") upper = value;
        else if (key == "lowerdir") lowers = lowerLayers(value);
        else if (key == "lowerdir+") lowers.push_back(value);
        else if (key == "metacopy") place.metacopy = value == "on";
    }
    if (upper) place.layers.push_back(std::move(*upper));
    for (std::string& lower : lowers) place.layers.push_back(std::move(lower));
    std::erase_if(place.layers, [](const std::string& layer) { return !layer.starts_with('/'); });
    return place;
}

std::vector<LayerFile> overlayLayerFiles(const std::string& path, bool isDirectory)
{
    std::vector<LayerFile> files;
    struct statfs type{};
    if (::statfs(path.c_str(), &type) != 0 || static_cast<std::uint32_t>(type.f_type) != OVERLAYFS_SUPER_MAGIC)
        return files;
    const auto text = readSmallFile(ownEntryPath("mountinfo"), maxMountInfoBytes);
    if (!text) return files;
    const auto place = overlayPlaceOf(*text, path);
    if (!place) return files;
    for (const std::string& layer : place->layers) {
        const auto root = realpath(layer);
        if (!root) continue;
        std::string at = *root == "/" ? place->relative : *root + place->relative;
        if (at.empty()) at = "/";
        struct stat info{};
        if (::lstat(at.c_str(), &info) != 0) continue; // not in this layer, or not to be read here
        // A whiteout (a character device 0:0) hides what lies below; so does anything of
        // another kind than the item, and an upper file that holds all of its data.
        const bool kept = isDirectory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
        if (!kept) break;
        files.push_back({std::move(at), static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
        if (!isDirectory && !place->metacopy) break;
    }
    return files;
}

} // namespace OrletCore::platform
