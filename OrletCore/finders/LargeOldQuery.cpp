#include "OrletCore/finders/LargeOldQuery.hpp"

#include "OrletCore/paths/BlockingWork.hpp"
#include "OrletCore/platform/ProcessId.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/FileTree.hpp"

#include <algorithm>
#include <utility>

namespace OrletCore {
namespace {

// Per node, while the one pass runs: whether the node hangs from the root, and whether what lies
// below it is inside a package (the node is a package or lies inside one).
constexpr std::uint8_t attachedBit = 1;
constexpr std::uint8_t packagedBelowBit = 2;

// Never listed: symbolic links, cloud placeholders and hard links whose size another member
// carries.
constexpr std::uint8_t excludedFlags =
    NodeFlags::symlink.rawValue() | NodeFlags::dataless.rawValue() | NodeFlags::linkCountedElsewhere.rawValue();
constexpr std::uint8_t folderOrPackage = NodeFlags::folder.rawValue() | NodeFlags::package.rawValue();

// `later` minus `earlier` in seconds, negative when `later` is earlier; computed in floating
// point, since far-apart dates (a file dated centuries ago) overflow a difference in clock ticks.
double secondsBetween(std::chrono::system_clock::time_point earlier, std::chrono::system_clock::time_point later)
{
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(later.time_since_epoch()).count() -
           std::chrono::duration_cast<Seconds>(earlier.time_since_epoch()).count();
}

} // namespace

LargeOldQuery::Operations LargeOldQuery::Operations::live()
{
    return {.lastUsed = LastUsedReader::Operations::live()};
}

std::vector<std::int64_t> LargeOldQuery::candidates(const FileTree& tree) const
{
    // One bit per kind number; every stored number of 7 or more counts as `other`.
    std::uint8_t kindMask = 0;
    for (const FileKind kind : kinds) kindMask = static_cast<std::uint8_t>(kindMask | 1u << FileKinds::rawValue(kind));
    const bool everyKind = kinds.empty();
    constexpr std::uint8_t otherKind = FileKinds::rawValue(FileKind::other);

    const auto& parents = tree.parentIndex();
    const auto& flags = tree.nodeFlags();
    const auto& sizes = tree.allocatedBytes();
    const auto& kindBytes = tree.kinds();
    const std::size_t count = parents.size();

    std::vector<std::uint8_t> state(count, 0);
    std::vector<std::int64_t> found;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t parentState = 0;
        if (i == 0) {
            parentState = attachedBit;
        } else if (const std::uint32_t p = parents[i]; p != FileTree::noParent) {
            parentState = state[p];
        }
        const std::uint8_t f = flags[i];
        const bool package = (f & NodeFlags::package.rawValue()) != 0;
        state[i] = static_cast<std::uint8_t>((parentState & attachedBit) |
                                             (package ? packagedBelowBit : (parentState & packagedBelowBit)));

        if ((parentState & (attachedBit | packagedBelowBit)) != attachedBit) continue;
        const std::uint8_t shape = f & folderOrPackage;
        if (shape != 0 && shape != folderOrPackage) continue; // a plain folder
        if ((f & excludedFlags) != 0) continue;
        if (sizes[i] < minimumBytes) continue;
        if (!everyKind && (kindMask & 1u << std::min(kindBytes[i], otherKind)) == 0) continue;
        found.push_back(static_cast<std::int64_t>(i));
    }
    return found;
}

std::vector<LargeOldQuery::Row> LargeOldQuery::run(const FileTree& tree, const SafetyPolicy& policy,
                                                   std::chrono::system_clock::time_point now,
                                                   const InUseChecker::OpenFiles& openFiles,
                                                   const std::function<bool()>& isCancelled,
                                                   const Operations& operations) const
{
    LastUsedReader reader(operations.lastUsed);
    std::vector<Row> rows;
    for (const std::int64_t i : candidates(tree)) {
        if (isCancelled()) break;
        // The raw name bytes reach the disk, so a name that is not UTF-8 still names its own file.
        const std::string path = policy.canonicalizer().visiblePath(tree.walkedPathBytes(i));
        const auto modified = tree.modified(i);
        // A package is a folder, whose access time the scan itself renews: its date is always the
        // scanned one.
        const LastUsed lastUsed = tree.isFolder(i) ? LastUsed{modified, LastUsed::Source::lastModified}
                                                   : reader.lastUsed(path, modified);
        if (unusedFor) {
            if (secondsBetween(lastUsed.date, now) < *unusedFor) continue;
        }
        auto item = DeletionItem::fromTree(tree, i, DeletionModule::largeOld, policy);
        if (!item) continue; // gone since the scan
        const FileIdentity identity{tree.device(), tree.inode(i)};
        const bool package = tree.flags(i).contains(NodeFlags::package);
        std::vector<ProcessUse> openBy = openFiles.users(identity, item->url, package);
        rows.push_back({.index = i,
                        .item = std::move(*item),
                        .bytes = tree.allocated(i),
                        .kind = tree.kind(i),
                        .lastUsed = lastUsed,
                        .openBy = std::move(openBy)});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.bytes > b.bytes; });
    return rows;
}

void LargeOldQuery::runInBackground(std::shared_ptr<const FileTree> tree, SafetyPolicy policy,
                                    std::function<void(std::vector<Row>)> completion) const
{
    BlockingWork::run(
        std::string(threadName),
        [query = *this, tree = std::move(tree), policy = std::move(policy)] {
            const InUseChecker::OpenFiles openFiles = InUseChecker::openFileSnapshot(platform::currentProcessId());
            return query.run(*tree, policy, std::chrono::system_clock::now(), openFiles);
        },
        std::move(completion));
}

} // namespace OrletCore
