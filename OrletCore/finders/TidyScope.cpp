/*
 * Decides which nodes of a scanned tree are in scope, starting from the home folder and passing
 * the decision from parent to child in one ascending pass. A folder that matches an exclusion
 * turns the scope off for itself and for what lies below it. The pass relies on a parent having a
 * lower index than its children. Working-tree roots are collected beforehand, because a marker
 * such as ".git" is a child and comes after the folder it marks.
 */
#include "OrletCore/finders/TidyScope.hpp"

#include "OrletCore/platform/PathStatus.hpp"
#include "OrletCore/support/PathComponents.hpp"

#include <cstdint>
#include <optional>

namespace OrletCore::TidyScope {
namespace {

bool isWorkingTreeMarker(std::string_view name)
{
    return name == ".git" || name == ".hg" || name == ".svn";
}

// A node's name as stored; the root's is the last component of the root path.
std::string_view nameOf(const FileTree& tree, std::int64_t i, const std::string& rootName)
{
    return i == 0 ? std::string_view(rootName) : tree.nameBytes(i);
}

bool holdsDropboxMarker(const FileTree& tree, std::int64_t i)
{
    for (const std::uint32_t child : tree.children(i)) {
        const std::string_view name = tree.nameBytes(child);
        if (name == ".dropbox" || name == ".dropbox.cache") return true;
    }
    return false;
}

bool isCloudFolder(std::string_view name, bool holdsDropbox, bool iCloudDesktopDocuments)
{
    // The two prefixes catch names with a variable ending, which the exact lookup misses: "Dropbox
    // (Team)" matches, while "Dropbox2" counts only if it holds a marker entry.
    return cloudHomeNames().contains(name) || name.starts_with("Dropbox (") || name.starts_with("OneDrive - ") ||
           holdsDropbox || (iCloudDesktopDocuments && (name == "Desktop" || name == "Documents"));
}

// `outside` also means undecided: it is the only value that a parent's state may replace.
enum State : std::uint8_t { outside = 0, inScope = 1, excluded = 2 };

} // namespace

const std::unordered_set<std::string_view>& cloudHomeNames()
{
    static const std::unordered_set<std::string_view> names = {
        "Dropbox", "Google Drive", "My Drive", "OneDrive", "Box", "Box Sync", "pCloud Drive",
    };
    return names;
}

bool iCloudDesktopDocumentsOn(const std::string& home)
{
    const std::string base = PathComponents::appending(home, "Library/Mobile Documents/com~apple~CloudDocs");
    return platform::pathExists(PathComponents::appending(base, "Desktop")) ||
           platform::pathExists(PathComponents::appending(base, "Documents"));
}

std::vector<bool> workingTreeRoots(const FileTree& tree)
{
    const std::int64_t n = tree.count();
    std::vector<bool> roots(static_cast<std::size_t>(n), false);
    const auto& parents = tree.parentIndex();
    // The root's name is never a marker that counts: it has no parent.
    for (std::int64_t i = 1; i < n; ++i) {
        const std::uint32_t p = parents[static_cast<std::size_t>(i)];
        if (p != FileTree::noParent && isWorkingTreeMarker(tree.nameBytes(i))) roots[p] = true;
    }
    return roots;
}

std::vector<bool> holdsWorkingTree(const FileTree& tree)
{
    std::vector<bool> holds = workingTreeRoots(tree);
    const auto& parents = tree.parentIndex();
    // Going down the indexes reaches children before their parent, so one pass carries a mark to
    // the top. In a chain 0-1-2-3 with node 3 marked, the loop marks 2, then 1, then 0.
    for (std::int64_t i = tree.count() - 1; i >= 1; --i) {
        const auto u = static_cast<std::size_t>(i);
        if (holds[u] && parents[u] != FileTree::noParent) holds[parents[u]] = true;
    }
    return holds;
}

std::vector<bool> eligible(const FileTree& tree, const std::string& home, bool iCloudDesktopDocuments)
{
    const std::int64_t n = tree.count();
    std::vector<bool> result(static_cast<std::size_t>(n), false);
    // An empty tree has no node 0, which the steps below read.
    if (n == 0) return result;

    std::vector<std::uint8_t> state(static_cast<std::size_t>(n), outside);
    std::int64_t homeNode = 0;
    // When home is not a node of the tree, the scanned root may still lie inside it, and node 0
    // then starts the scope. If neither holds, no node is eligible.
    if (const std::optional<std::int64_t> found = tree.indexOfPath(home, PathCanonicalizer::shared())) {
        homeNode = *found;
    } else if (!RealPath::isInside(PathCanonicalizer::shared().visiblePath(tree.walkedPath(0)), home)) {
        return result;
    }
    state[static_cast<std::size_t>(homeNode)] = inScope;

    // Kept for the whole pass, because nameOf returns a view into this string for node 0.
    const std::string rootName = tree.name(0);
    const std::vector<bool> roots = workingTreeRoots(tree);
    std::vector<bool> insideWorkingTree(static_cast<std::size_t>(n), false);
    const auto& parents = tree.parentIndex();
    const auto& flags = tree.nodeFlags();

    for (std::int64_t i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const std::uint32_t p = parents[u];
        if (p != FileTree::noParent) {
            insideWorkingTree[u] = insideWorkingTree[p] || roots[p];
            // The home node was set before the loop, so it stays in scope although the folders
            // above it are outside.
            if (state[u] == outside) state[u] = state[p];
        }
        if (state[u] != inScope) continue;
        const NodeFlags f(flags[u]);
        if (!f.contains(NodeFlags::folder)) continue; // files, links and aliases stay by their own name

        const std::string_view name = nameOf(tree, i, rootName);
        const bool homeChild = p != FileTree::noParent && p == static_cast<std::uint32_t>(homeNode) && i != homeNode;
        const bool excludedHere =
            f.contains(NodeFlags::package) || name.starts_with('.') || name == "node_modules" ||
            (homeChild && (name == "Library" || name == "Public")) ||
            (homeChild && isCloudFolder(name, holdsDropboxMarker(tree, i), iCloudDesktopDocuments)) ||
            insideWorkingTree[u] || roots[u];
        if (excludedHere) state[u] = excluded;
    }

    for (std::int64_t i = 0; i < n; ++i) result[static_cast<std::size_t>(i)] = state[static_cast<std::size_t>(i)] == inScope;
    return result;
}

} // namespace OrletCore::TidyScope
