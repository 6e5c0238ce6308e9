#include "OrletCore/finders/DockHints.hpp"

#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/platform/SmallFile.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/PropertyList.hpp"
#include "OrletCore/support/Text.hpp"

#include <optional>
#include <string_view>

namespace OrletCore::DockHints {
namespace {

constexpr std::string_view preferencesFile = "Library/Preferences/com.apple.dock.plist";

// The path of a file URL text, percent escapes decoded and a trailing "/" dropped
// ("file:///A%20B/" gives "/A B"); a URL of another scheme unchanged. Nothing for a text that is
// no URL: an empty one, a bad escape, a control character or a space.
std::optional<std::string> urlPath(std::string_view url)
{
    if (url.empty()) return std::nullopt;
    // A scheme is a letter, then letters, digits, "+", "-" and ".", then ":".
    constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::size_t colon = url.find(':');
    if (colon != std::string_view::npos && colon > 0 && letters.find(url[0]) != std::string_view::npos &&
        url.substr(0, colon).find_first_not_of(std::string(letters) + "0123456789+-.") == std::string_view::npos) {
        // Only a file URL names a place on this computer; any other is kept whole, so that the
        // path check sees it is no local path.
        if (Text::lowercase(url.substr(0, colon)) != "file") return std::string(url);
        url.remove_prefix(colon + 1);
        if (url.starts_with("//")) {
            url.remove_prefix(2);
            const std::size_t slash = url.find('/');
            url = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
        }
    }
    url = url.substr(0, url.find_first_of("?#"));
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
    const std::optional<std::string> path = PathComponents::percentDecoded(url);
    if (!path) return std::nullopt;
    if (path->empty()) return std::nullopt;
    return std::string(PathComponents::trimmed(*path));
}

} // namespace

std::vector<std::string> persistentAppPaths()
{
    const std::optional<std::string> bytes = platform::readSmallFile(
        PathComponents::appending(platform::homeFolder(), preferencesFile), PropertyList::maxFileBytes, false);
    const std::optional<PropertyList> preferences = bytes ? PropertyList::parse(*bytes) : std::nullopt;
    if (!preferences) return {};
    const PropertyList* apps = preferences->find("persistent-apps");
    const PropertyList::Array* entries = apps ? apps->asArray() : nullptr;
    if (!entries) return {};
    for (const PropertyList& entry : *entries)
        if (!entry.isDictionary()) return {};

    std::vector<std::string> paths;
    for (const PropertyList& entry : *entries) {
        const PropertyList* tile = entry.find("tile-data");
        if (!tile || !tile->isDictionary()) continue;
        const PropertyList* file = tile->find("file-data");
        const std::string* url = file ? file->stringAt("_CFURLString") : nullptr;
        if (std::optional<std::string> path = url ? urlPath(*url) : std::nullopt) {
            paths.push_back(std::move(*path));
        } else if (const std::string* label = tile->stringAt("file-label")) {
            paths.push_back(*label);
        }
    }
    return paths;
}

} // namespace OrletCore::DockHints
