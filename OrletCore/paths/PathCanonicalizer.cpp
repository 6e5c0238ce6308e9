/*
 * Parses the firmlinks table into a shared, sorted list of pairs and swaps path prefixes with it
 * in either direction. Both lookups take the first pair that matches up to a component boundary
 * and return the path unchanged when none does. They work on text alone; canonical first resolves
 * the path on disk and then maps the result to its visible form.
 */
#include "OrletCore/paths/PathCanonicalizer.hpp"

#include "OrletCore/platform/Firmlinks.hpp"
#include "OrletCore/platform/Realpath.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>

namespace OrletCore {
namespace {

// Splits at every kind of line break and drops empty lines.
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t start = 0, i = 0;
    const auto emit = [&](std::size_t end) {
        if (end > start) result.push_back(text.substr(start, end - start));
    };
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Stays 0 when no break starts at i. The longer breaks are compared through substr, which
        // shortens at the end of the text, so a cut-off sequence does not match and nothing is
        // read past the end.
        std::size_t breakLength = 0;
        if (c == '\n' || c == '\v' || c == '\f') breakLength = 1;
        else if (c == '\r') breakLength = (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        else if (text.substr(i, 2) == "\xC2\x85") breakLength = 2;                              // U+0085
        else if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") breakLength = 3; // U+2028/9
        if (breakLength == 0) {
            ++i;
            continue;
        }
        emit(i);
        i += breakLength;
        start = i;
    }
    // The last line may have no break after it.
    emit(text.size());
    return result;
}

bool hasPrefixFollowedBySlash(std::string_view path, std::string_view prefix)
{
    // The size test comes first so that the index lies inside the path. "/Users2" fails against
    // "/Users", and so does "/Users" itself, which is why callers test equality separately.
    return path.size() > prefix.size() && path.starts_with(prefix) && path[prefix.size()] == '/';
}

} // namespace

PathCanonicalizer::PathCanonicalizer(std::string_view firmlinksTable)
{
    std::vector<Mapping> parsed;
    for (std::string_view line : lines(firmlinksTable)) {
        // Leading tabs are skipped, so the first field that is not empty becomes the visible path.
        const std::size_t textStart = line.find_first_not_of('\t');
        if (textStart == std::string_view::npos) continue;
        line.remove_prefix(textStart);
        // Only the first tab separates; later ones stay part of dataRelative.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const std::string_view visible = line.substr(0, tab);
        const std::string_view dataRelative = line.substr(tab + 1);
        // An empty dataRelative would match the data volume's bare root, and a visible path has to
        // be absolute to replace one.
        if (dataRelative.empty() || !visible.starts_with('/')) continue;
        parsed.push_back({std::string(dataRelative), std::string(visible)});
    }
    // With both "usr" and "usr/local" in the table, "usr/local/bin" has to meet "usr/local" first,
    // since visiblePath stops at the first match.
    std::stable_sort(parsed.begin(), parsed.end(), [](const Mapping& a, const Mapping& b) {
        return Text::graphemeCount(a.dataRelative) > Text::graphemeCount(b.dataRelative);
    });
    mappings_ = std::make_shared<const std::vector<Mapping>>(std::move(parsed));
}

const PathCanonicalizer& PathCanonicalizer::shared()
{
    static const PathCanonicalizer instance(platform::firmlinksTableText());
    return instance;
}

std::string PathCanonicalizer::visiblePath(std::string_view path) const
{
    // The added slash keeps a name such as "/System/Volumes/Database" from matching.
    const std::string withSlash = std::string(dataVolumePrefix) + "/";
    if (!path.starts_with(withSlash)) return std::string(path);
    const std::string_view rest = path.substr(withSlash.size());
    for (const Mapping& m : *mappings_) {
        if (rest == m.dataRelative || hasPrefixFollowedBySlash(rest, m.dataRelative)) {
            std::string result = m.visible;
            // The remainder is empty or begins with "/", so no slash is added: for the pair
            // "Users" and "/Users", "Users/ann" becomes "/Users" plus "/ann".
            result.append(rest.substr(m.dataRelative.size()));
            return result;
        }
    }
    return std::string(path);
}

std::string PathCanonicalizer::dataVolumePath(std::string_view path) const
{
    for (const Mapping& m : *mappings_) {
        if (path == m.visible || hasPrefixFollowedBySlash(path, m.visible)) {
            // dataRelative has no leading slash, so one is put in: "/Users/ann" becomes
            // "/System/Volumes/Data/Users/ann".
            std::string result = std::string(dataVolumePrefix) + "/" + m.dataRelative;
            result.append(path.substr(m.visible.size()));
            return result;
        }
    }
    return std::string(path);
}

std::optional<std::string> PathCanonicalizer::canonical(const std::string& path) const
{
    // Resolving comes first because a link may lead to a data-volume path, which the mapping then
    // brings back to its visible form.
    auto resolved = RealPath::resolve(path);
    if (!resolved) return std::nullopt;
    return visiblePath(*resolved);
}

namespace RealPath {

// Nothing is resolved here, so both sides should be real paths already: as text, "/a/../b" counts
// as inside "/a".
bool isInside(std::string_view path, std::string_view root)
{
    if (path == root) return true;
    // Without this case the root "/" would reject "/a", because the byte after the prefix is "a"
    // and not a slash.
    if (root.ends_with('/')) return path.starts_with(root);
    return hasPrefixFollowedBySlash(path, root);
}

std::optional<std::string> resolve(const std::string& path)
{
    return platform::realpath(path);
}

} // namespace RealPath
} // namespace OrletCore
