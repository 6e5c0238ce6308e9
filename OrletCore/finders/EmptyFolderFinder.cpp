#include "OrletCore/finders/EmptyFolderFinder.hpp"

#include "OrletCore/finders/TidyScope.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/ExtendedAttributes.hpp"
#include "OrletCore/platform/FileTimes.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/EmptyFolderRule.hpp"

#include <algorithm>
#include <charconv>

namespace OrletCore {
namespace {

// A name list as "user.xdg.tags" stores it holds a name when any element between its commas is
// not blank.
bool holdsTagName(std::string_view list)
{
    return list.find_first_not_of(", \t\n") != std::string_view::npos;
}

// Whether `path` lies two or more levels below `home`: inside it, and with a "/" in what follows.
bool twoLevelsBelow(std::string_view path, std::string_view home)
{
    if (path == home || !RealPath::isInside(path, home)) return false;
    std::string_view rest = path.substr(home.size());
    if (rest.starts_with('/')) rest.remove_prefix(1);
    return rest.find('/') != std::string_view::npos;
}

std::string nestedSuffix(std::int64_t nested)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, nested).ptr;
    return " \u00B7 holds " + std::string(digits, end) + " empty folders";
}

} // namespace

EmptyFolderFinder::FolderInspection EmptyFolderFinder::FolderInspection::read(const std::string& path)
{
    FolderInspection inspection;
    if (const auto times = platform::fileTimes(path)) {
        inspection.birth = times->birth;
        inspection.modified = times->modified;
    }
    if (const auto tags = platform::extendedAttribute(path, "user.xdg.tags")) inspection.tagged = holdsTagName(*tags);
    inspection.customIcon = hasCustomIcon(path);
    return inspection;
}

bool EmptyFolderFinder::FolderInspection::hasCustomIcon(const std::string& path)
{
    const auto info = platform::extendedAttribute(path, "user.com.apple.FinderInfo");
    if (!info || info->size() < 10) return false;
    return (static_cast<unsigned char>((*info)[8]) & 0x04) != 0;
}

EmptyFolderFinder::Operations EmptyFolderFinder::Operations::live()
{
    return {
        .now = [] { return Clock::now(); },
        .inspect = [](const std::string& path) { return FolderInspection::read(path); },
        .iCloudDesktopDocuments = [](const std::string& home) { return TidyScope::iCloudDesktopDocumentsOn(home); },
    };
}

std::vector<EmptyFolderFinder::Row> EmptyFolderFinder::run(const FileTree& tree, const std::string& home,
                                                           const SafetyPolicy& policy) const
{
    const std::int64_t n = tree.count();
    if (n == 0) return {};
    const PathCanonicalizer& canonicalizer = PathCanonicalizer::shared();
    const std::string realHome = canonicalizer.canonical(home).value_or(home);

    const bool iCloud = operations.iCloudDesktopDocuments(realHome);
    const std::vector<bool> eligible = TidyScope::eligible(tree, realHome, iCloud);
    const std::vector<bool> holds = TidyScope::holdsWorkingTree(tree);
    const std::vector<bool> empty = EmptyFolderRule::emptyMask(tree);
    const std::vector<std::int64_t> nested = nestedCounts(tree, empty);
    const auto candidate = [&](std::size_t u) { return empty[u] && eligible[u] && !holds[u]; };

    std::optional<Clock::time_point> cutOff;
    if (minimumAge)
        cutOff = operations.now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*minimumAge));

    std::vector<Row> rows;
    const auto& parents = tree.parentIndex();
    for (std::int64_t i = 1; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (!candidate(u) || !tree.isFolder(i) || !tree.isAttached(i)) continue;
        // The raw name bytes reach the disk, so a name that is not UTF-8 is inspected as its own
        // folder and not as a path that names nothing (or a sibling).
        const std::string path = canonicalizer.visiblePath(tree.walkedPathBytes(i));
        if (!twoLevelsBelow(path, realHome)) continue;
        // Only the topmost empty folder of a nest is listed: a candidate parent that is itself deep
        // enough hides this one, even when a later test drops the parent.
        const std::uint32_t p = parents[u];
        if (candidate(p) && twoLevelsBelow(canonicalizer.visiblePath(tree.walkedPathBytes(p)), realHome)) continue;

        const FolderInspection inspection = operations.inspect(path);
        if (inspection.tagged || inspection.customIcon) continue;
        if (cutOff) {
            Clock::time_point latest = tree.modified(i);
            if (inspection.birth) latest = std::max(latest, *inspection.birth);
            if (inspection.modified) latest = std::max(latest, *inspection.modified);
            if (latest > *cutOff) continue;
        }
        std::optional<DeletionItem> item = DeletionItem::fromTree(tree, i, DeletionModule::emptyFolders, policy);
        if (!item) continue;
        if (nested[u] >= 2) item->detail += nestedSuffix(nested[u]);
        item->preselected = false;
        rows.push_back({
            .index = i,
            .nestedCount = std::max<std::int64_t>(nested[u], 1),
            .item = std::move(*item),
            .bytes = tree.allocated(i),
            .modified = tree.modified(i),
        });
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.bytes > b.bytes; });
    return rows;
}

std::vector<std::int64_t> EmptyFolderFinder::nestedCounts(const FileTree& tree, const std::vector<bool>& empty)
{
    const std::int64_t n = tree.count();
    std::vector<std::int64_t> counts(static_cast<std::size_t>(n), 0);
    // Children come after their parents, so their counts are final when the parent is reached.
    for (std::int64_t i = n - 1; i >= 0; --i) {
        const auto u = static_cast<std::size_t>(i);
        if (!empty[u]) continue;
        std::int64_t count = 1;
        for (const std::uint32_t child : tree.children(i))
            if (empty[child]) count += counts[child];
        counts[u] = count;
    }
    return counts;
}


} // namespace OrletCore
