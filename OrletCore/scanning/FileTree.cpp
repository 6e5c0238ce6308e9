// The tree's lookups: per-node queries, paths and finding a node by its path. Finishing a tree
// from its columns is in FileTreeFinishing.cpp, changing a finished one in FileTreeEditing.cpp.
#include "OrletCore/scanning/FileTree.hpp"

#include "OrletCore/paths/NeverTouch.hpp"
#include "OrletCore/platform/SharedExtents.hpp"
#include "OrletCore/support/Check.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace OrletCore {
namespace {

// C++ division rounds toward zero, so a negative value with a remainder needs one more step down:
// -90 / 60 gives -1 with remainder -30, and the result becomes -2.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    std::int64_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0) --quotient;
    return quotient;
}

// The remainder of `path` below `root`: "" when it names the root itself, nothing when it lies
// elsewhere. A root ending with "/" (such as "/" itself) is its own prefix.
std::optional<std::string_view> remainderBelow(std::string_view path, std::string_view root)
{
    if (path == root) return std::string_view{};
    // Past this line the path is strictly longer than the root, since equal strings returned
    // above; that keeps the read of path[root.size()] below in range.
    if (root.empty() || !path.starts_with(root)) return std::nullopt;
    if (root.back() == '/') return path.substr(root.size());
    // The byte after the prefix must be a slash, or "/a/bc" would count as lying below "/a/b". For
    // "/a/b/c" the remainder is "c".
    if (path[root.size()] == '/') return path.substr(root.size() + 1);
    return std::nullopt;
}

} // namespace

std::int32_t minutesSince1970(std::int64_t seconds)
{
    const std::int64_t minutes = floorDivide(seconds, 60);
    // Clamped before narrowing, so a date too far out sticks at the end of the 32-bit range
    // instead of wrapping to an unrelated minute.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(minutes, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Without a requested path the fallback copies the member rootPath_, because the parameter has
// already been moved from. This relies on rootPath_ being declared before requestedRootPath_ in
// the class.
FileTree::FileTree(std::string rootPath, std::optional<std::string> requestedRootPath)
    : rootPath_(std::move(rootPath)), requestedRootPath_(requestedRootPath ? std::move(*requestedRootPath) : rootPath_)
{
}

void FileTree::checkIndex(std::int64_t i, const char* message) const
{
    ORLET_CHECK(i >= 0 && i < count(), message);
}

std::string FileTree::name(std::int64_t i) const
{
    // The root's name comes from its path, not from the name column, and is answered before the
    // index check.
    if (i == 0) {
        if (PathComponents::trimmed(rootPath_) == "/") return "/";
        return Text::decodeLossy(PathComponents::lastComponent(rootPath_));
    }
    checkIndex(i, "node index out of range in name");
    return Text::decodeLossy(nameBytes(i));
}

std::string_view FileTree::nameBytes(std::int64_t i) const
{
    checkIndex(i, "node index out of range in nameBytes");
    const auto u = static_cast<std::size_t>(i);
    // Names lie in one byte array, each found by its start and length with no terminator. The view
    // points into that array, so it must not outlive a change to it.
    return {reinterpret_cast<const char*>(names_.data()) + nameStart_[u], nameLength_[u]};
}

std::uint64_t FileTree::allocated(std::int64_t i) const
{
    checkIndex(i, "node index out of range in allocated");
    return allocatedBytes_[static_cast<std::size_t>(i)];
}

std::uint64_t FileTree::logical(std::int64_t i) const
{
    checkIndex(i, "node index out of range in logical");
    return logicalBytes_[static_cast<std::size_t>(i)];
}

std::chrono::system_clock::time_point FileTree::modified(std::int64_t i) const
{
    using namespace std::chrono;
    checkIndex(i, "node index out of range in modified");
    // A clock tick is finer than a minute, so the far ends of the minutes' range saturate.
    static constexpr std::int64_t limit = duration_cast<minutes>(system_clock::duration::max()).count();
    // With 64-bit nanosecond ticks the limit is about 153 million minutes, far inside the 32-bit
    // range, so the conversion below would overflow without this clamp.
    const std::int64_t m = std::clamp<std::int64_t>(modifiedMinutes_[static_cast<std::size_t>(i)], -limit, limit);
    return system_clock::time_point(duration_cast<system_clock::duration>(minutes(m)));
}

NodeFlags FileTree::flags(std::int64_t i) const
{
    checkIndex(i, "node index out of range in flags");
    return NodeFlags(nodeFlags_[static_cast<std::size_t>(i)]);
}

bool FileTree::isFolder(std::int64_t i) const
{
    return flags(i).contains(NodeFlags::folder);
}

FileKind FileTree::kind(std::int64_t i) const
{
    checkIndex(i, "node index out of range in kind");
    return FileKinds::fromStored(kinds_[static_cast<std::size_t>(i)]);
}

std::span<const std::uint32_t> FileTree::children(std::int64_t i) const
{
    ORLET_CHECK(i >= 0, "negative node index in children");
    // Node i's children run from childStart_[i] up to childStart_[i + 1], so the column needs one
    // entry more than there are nodes. Starts of 0, 2, 2 give node 0 two children and node 1 none.
    // An index past the end gives an empty span rather than a failed check.
    if (i >= count() || static_cast<std::size_t>(i) + 1 >= childStart_.size()) return {};
    const auto u = static_cast<std::size_t>(i);
    return std::span<const std::uint32_t>(childList_).subspan(childStart_[u], childStart_[u + 1] - childStart_[u]);
}

std::optional<std::int64_t> FileTree::parent(std::int64_t i) const
{
    checkIndex(i, "node index out of range in parent");
    const std::uint32_t p = parentIndex_[static_cast<std::size_t>(i)];
    if (p == noParent) return std::nullopt;
    return static_cast<std::int64_t>(p);
}

std::int64_t FileTree::descendantCount(std::int64_t i) const
{
    checkIndex(i, "node index out of range in descendantCount");
    return descendantCounts_[static_cast<std::size_t>(i)];
}

std::uint64_t FileTree::inode(std::int64_t i) const
{
    checkIndex(i, "node index out of range in inode");
    return inodes_[static_cast<std::size_t>(i)];
}

std::int64_t FileTree::linkCount(std::int64_t i) const
{
    checkIndex(i, "node index out of range in linkCount");
    return linkCounts_[static_cast<std::size_t>(i)];
}

bool FileTree::containsProtectedData(std::int64_t i) const
{
    // The bound is that of the 32-bit cast, not the node count: without it 4294967296 would wrap
    // to 0 and be answered as the root.
    ORLET_CHECK(i >= 0 && i <= std::numeric_limits<std::uint32_t>::max(), "node index out of range in containsProtectedData");
    return protectedContainers_.contains(static_cast<std::uint32_t>(i));
}

// Goes from cheap to costly: the flag set on the node, then the entry types that are ruled out,
// then an answer kept earlier, and only last a question to the platform about the file on disk.
bool FileTree::mayShareBlocks(std::int64_t i) const
{
    const NodeFlags f = flags(i);
    if (f.contains(NodeFlags::mayShareBlocks)) return true;
    constexpr std::uint8_t notAFile =
        NodeFlags::folder.rawValue() | NodeFlags::symlink.rawValue() | NodeFlags::dataless.rawValue();
    if ((f.rawValue() & notAFile) != 0) return false;
    const auto node = static_cast<std::uint32_t>(i);
    if (const std::optional<bool> known = sharingAnswers_.find(node)) return *known;
    // Asked without the lock, which other threads may want meanwhile; the first answer kept wins.
    const std::optional<bool> answer = platform::mayShareBlocks(walkedPathBytes(i));
    // When the platform gives no answer the result is false and nothing is kept, so a later call
    // asks again.
    return answer && sharingAnswers_.keep(node, *answer);
}

bool FileTree::isAlias(std::int64_t i) const
{
    ORLET_CHECK(i >= 0 && i <= std::numeric_limits<std::uint32_t>::max(), "node index out of range in isAlias");
    return aliasNodes_.contains(static_cast<std::uint32_t>(i));
}

std::string FileTree::walkedPath(std::int64_t i) const
{
    return joinedPath(i, true);
}

// Keeps each name's bytes exactly as stored, which a call to the file system needs; the decoded
// form of an invalid name would not name the same file.
std::string FileTree::walkedPathBytes(std::int64_t i) const
{
    return joinedPath(i, false);
}

// Climbs from the node to the root collecting indices, then writes the names in reverse order.
std::string FileTree::joinedPath(std::int64_t i, bool decodeNames) const
{
    if (i == 0) return rootPath_;
    checkIndex(i, "node index out of range in walkedPath");
    std::vector<std::uint32_t> chain;
    // A root of "/" counts as empty because each component brings its own slash; otherwise the
    // result would start with "//". For root "/a" and names "bc" and "d" the sum is 2 + 3 + 2 = 7,
    // the length of "/a/bc/d".
    std::size_t length = rootPath_ == "/" ? 0 : rootPath_.size();
    for (std::uint32_t n = static_cast<std::uint32_t>(i); n != 0;) {
        // Stops a climb that leaves the tree before the mark is used as an index into the columns.
        ORLET_CHECK(n != noParent, "walkedPath of a detached node");
        chain.push_back(n);
        length += 1 + nameLength_[n];
        n = parentIndex_[n];
    }
    std::string result;
    result.reserve(length);
    if (rootPath_ != "/") result = rootPath_;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        result += '/';
        const std::string_view raw = nameBytes(*it);
        if (!decodeNames || Text::isValidUtf8(raw)) result += raw;
        else result += Text::decodeLossy(raw);
    }
    return result;
}

std::string FileTree::path(std::int64_t i, const PathCanonicalizer& canonicalizer) const
{
    return canonicalizer.visiblePath(walkedPath(i));
}

std::optional<std::int64_t> FileTree::indexOfPath(std::string_view path, const PathCanonicalizer& canonicalizer) const
{
    if (count() == 0) return std::nullopt;
    const std::string dataForm = canonicalizer.dataVolumePath(path);
    const std::string visibleRoot = canonicalizer.visiblePath(rootPath_);
    // The views here and in the next array point into dataForm and visibleRoot, so those strings
    // must live until the loops end.
    const std::string_view candidates[] = {path, dataForm};
    const std::string_view roots[] = {rootPath_, visibleRoot, requestedRootPath_};
    for (const std::string_view candidate : candidates) {
        for (const std::string_view root : roots) {
            // The first root that matches decides: if the descent finds no such node, the result
            // is nothing and no other spelling is tried.
            if (const auto rest = remainderBelow(candidate, root)) return descend(*rest);
            // Composing leaves ASCII unchanged, so for two ASCII strings the second test would
            // only repeat the first.
            if (Text::isAscii(candidate) && Text::isAscii(root)) continue;
            // The same test on the composed forms: a root spelled decomposed still matches.
            const std::string composedCandidate = Text::nfc(candidate), composedRoot = Text::nfc(root);
            if (const auto rest = remainderBelow(composedCandidate, composedRoot)) return descend(*rest);
        }
    }
    return std::nullopt;
}

// Walks down from the root one component at a time, searching the children of the node reached so
// far. An empty remainder gives the root, node 0, and a component without a matching child ends
// the search with nothing.
std::optional<std::int64_t> FileTree::descend(std::string_view remainder) const
{
    std::int64_t node = 0;
    while (!remainder.empty()) {
        const std::size_t slash = remainder.find('/');
        const std::string_view component = remainder.substr(0, slash);
        remainder = slash == std::string_view::npos ? std::string_view{} : remainder.substr(slash + 1);
        // Doubled and trailing slashes yield empty components, so "a//b/" finds the same node as
        // "a/b".
        if (component.empty()) continue;

        const std::span<const std::uint32_t> kids = children(node);
        std::optional<std::int64_t> found;
        // Only a component holding a replacement character can be the text of an invalid name.
        const bool mayBeDecoded = component.find(Text::replacementCharacter) != std::string_view::npos;
        // First the child whose text is the component byte for byte ...
        for (const std::uint32_t child : kids) {
            const std::string_view raw = nameBytes(child);
            // The decoded comparison lets a path made by walkedPath, where invalid bytes became
            // replacement characters, find its node again. If several names decode to the same
            // text, the first child in the list wins.
            if (raw == component || (mayBeDecoded && !Text::isValidUtf8(raw) && Text::decodeLossy(raw) == component)) {
                found = child;
                break;
            }
        }
        // ... and only without one, a child whose text is canonically equivalent.
        if (!found) {
            const bool asciiComponent = Text::isAscii(component);
            const std::string wanted = Text::nfc(component);
            for (const std::uint32_t child : kids) {
                const std::string_view raw = nameBytes(child);
                if (asciiComponent && Text::isAscii(raw)) continue; // differing ASCII never matches
                // Matches an accented letter stored as one code point with the same letter written
                // as a base letter plus a combining mark.
                if (Text::nfc(raw) == wanted) {
                    found = child;
                    break;
                }
            }
        }
        if (!found) return std::nullopt;
        node = *found;
    }
    return node;
}

// Tells whether a stamp still describes the node as scanned: inode, device, modification minute
// and, for anything but a folder, logical size. Times are compared as whole minutes, so seconds 60
// and 119 count as equal.
bool FileTree::matchesScan(std::int64_t i, const FileStamp& stamp) const
{
    checkIndex(i, "node index out of range in matchesScan");
    const auto u = static_cast<std::size_t>(i);
    if (stamp.identity.inode != inodes_[u]) return false;
    // A device_ of 0 turns this test off, leaving the inode as the only check of identity.
    if (device_ != 0 && stamp.identity.device != device_) return false;
    // The minute as the scan stored it, from the seconds, which hold every date.
    if (minutesSince1970(stamp.modified.seconds) != modifiedMinutes_[u]) return false;
    if (NodeFlags(nodeFlags_[u]).contains(NodeFlags::folder)) return true;
    return stamp.size == logicalBytes_[u];
}

// Follows parent links until they reach the root or the noParent mark. joinedPath makes the same
// climb but fails a check on that mark, so ask here first about a node that may be detached.
bool FileTree::isAttached(std::int64_t i) const
{
    if (i == 0) return true;
    checkIndex(i, "node index out of range in isAttached");
    auto n = static_cast<std::uint32_t>(i);
    while (n != 0) {
        if (n == noParent) return false;
        n = parentIndex_[n];
    }
    return true;
}

bool FileTree::sharesHardLinksWithAnotherTopLevelEntry(std::int64_t i) const
{
    // The binary search needs the list in ascending order. The range is tested first so that the
    // cast cannot wrap, and the root is never reported.
    return i > 0 && i < count() &&
           std::binary_search(topLevelSharingHardLinks_.begin(), topLevelSharingHardLinks_.end(), static_cast<std::uint32_t>(i));
}

bool FileTree::isProtectedName(std::string_view nameBytes)
{
    // Compares raw bytes, so case matters, and a name that consists of nothing but the suffix
    // matches too.
    return std::any_of(protectedSuffixes.begin(), protectedSuffixes.end(),
                       [&](std::string_view suffix) { return nameBytes.ends_with(suffix); });
}

} // namespace OrletCore
