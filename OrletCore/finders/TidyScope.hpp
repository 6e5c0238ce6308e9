#pragma once

#include "OrletCore/scanning/FileTree.hpp"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Which part of a scanned tree the Tidy finders (empty folders, broken shortcuts) may look at:
// the home folder's subtree, without its Library and Public folders, sync services' folders,
// version-control working trees, hidden folders, packages and "node_modules", and everything
// below them. The masks hold one element per node of the tree, detached nodes included.
namespace OrletCore::TidyScope {

// The folders that sync services create directly in the home folder; names compare exactly.
const std::unordered_set<std::string_view>& cloudHomeNames();

// Whether iCloud syncs the Desktop and Documents folders of `home`: its iCloud Drive folder holds
// a Desktop or a Documents entry (links followed).
bool iCloudDesktopDocumentsOn(const std::string& home);

// True for every node that directly holds an entry ".git", ".hg" or ".svn" of any kind.
std::vector<bool> workingTreeRoots(const FileTree& tree);

// True for every working-tree root and every node above one.
std::vector<bool> holdsWorkingTree(const FileTree& tree);

// True for every node the Tidy finders may list. `home` is the home folder as a real visible path.
std::vector<bool> eligible(const FileTree& tree, const std::string& home, bool iCloudDesktopDocuments);

} // namespace OrletCore::TidyScope
