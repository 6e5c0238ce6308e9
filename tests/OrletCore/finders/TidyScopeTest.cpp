/*
 * Checks which nodes of a scanned tree TidyScope lets through. Its functions return masks with one
 * bool per node, and the helper at() turns a path into the index needed to read them. Most trees
 * are built in memory by makeTree, so the home folder is just a path handed to eligible. The
 * iCloud setting is a plain argument there, and the last test checks on disk how that setting is
 * detected.
 */
#include "OrletCore/finders/TidyScope.hpp"

#include "tests/support/TempDir.hpp"
#include "tests/support/TreeFixture.hpp"

#include <gtest/gtest.h>

namespace {
using namespace OrletCore;
using OrletTest::makeTree;

constexpr NodeFlags folder = NodeFlags::folder;

// Reads a mask by path. A path that is not in the tree fails the test here, so a mistyped path
// cannot pass as a node expected to be false.
bool at(const std::vector<bool>& mask, const FileTree& tree, const std::string& path)
{
    const auto i = tree.indexOfPath(path, PathCanonicalizer::shared());
    EXPECT_TRUE(i.has_value()) << path;
    return i && mask[static_cast<std::size_t>(*i)];
}

// A home folder with one of everything the scope keeps out, and things it must keep in.
FileTree homeTree()
{
    // Folders above a listed entry come into being with it, so a flag is needed where the entry
    // itself is a folder, a package or a link.
    return makeTree("/home/ann", {
        {.path = "Documents/a.txt"},
        {.path = "Documents/Desktop", .flags = folder},
        {.path = "Desktop/note.txt"},
        {.path = "Library/Caches/x"},
        {.path = "Public/drop", .flags = folder},
        {.path = "Dropbox/a"},
        {.path = "Dropbox (Team)/a"},
        {.path = "OneDrive - Company/a"},
        {.path = "Google Drive", .flags = folder},
        {.path = "dropbox", .flags = folder},
        {.path = "Shared/.dropbox"},
        {.path = "Shared/doc"},
        {.path = "Projects/Dropbox/a"},
        {.path = "Projects/Library", .flags = folder},
        {.path = "Projects/Desktop", .flags = folder},
        {.path = "Projects/web/node_modules/pkg/index.js"},
        {.path = "Projects/repo/.git/HEAD"},
        {.path = "Projects/repo/src/main.cpp"},
        {.path = "Projects/gitfile/.git"},
        {.path = "Projects/gitfile/sub", .flags = folder},
        {.path = "Projects/svn/.svn", .flags = folder},
        {.path = "Tool.app", .flags = folder | NodeFlags::package},
        {.path = "Tool.app/Contents/Info.plist"},
        {.path = ".config/app/settings"},
        {.path = ".hidden"},
        {.path = "node_modules"},
        {.path = "link", .flags = NodeFlags::symlink},
    });
}

TEST(TidyScope, HomeTreeKeepsOutSystemSyncWorkingTreesAndHiddenFolders)
{
    const FileTree tree = homeTree();
    // Sync folders, Library, Public, Desktop and Documents are recognised directly under home,
    // which is why the same names inside Projects stay in. Hidden folders, node_modules folders,
    // packages and working trees take their whole subtree out, as does the ".dropbox" file for
    // Shared. With iCloud on, Desktop and Documents go too, with all they contain.
    const struct {
        const char* path;
        bool offICloud;
        bool onICloud;
    } cases[] = {
        {"", true, true},
        {"/Documents", true, false},
        {"/Documents/a.txt", true, false},
        {"/Documents/Desktop", true, false},
        {"/Desktop", true, false},
        {"/Desktop/note.txt", true, false},
        {"/Library", false, false},
        {"/Library/Caches/x", false, false},
        {"/Public", false, false},
        {"/Public/drop", false, false},
        {"/Dropbox", false, false},
        {"/Dropbox/a", false, false},
        {"/Dropbox (Team)/a", false, false},
        {"/OneDrive - Company", false, false},
        {"/Google Drive", false, false},
        {"/dropbox", true, true}, // names compare exactly
        {"/Shared", false, false},
        {"/Shared/doc", false, false},
        {"/Projects", true, true}, // holding a working tree does not exclude
        {"/Projects/Dropbox", true, true},
        {"/Projects/Dropbox/a", true, true},
        {"/Projects/Library", true, true},
        {"/Projects/Desktop", true, true},
        {"/Projects/web", true, true},
        {"/Projects/web/node_modules", false, false},
        {"/Projects/web/node_modules/pkg/index.js", false, false},
        {"/Projects/repo", false, false},
        {"/Projects/repo/src/main.cpp", false, false},
        {"/Projects/gitfile", false, false},
        {"/Projects/gitfile/sub", false, false},
        {"/Projects/svn", false, false},
        {"/Tool.app", false, false},
        {"/Tool.app/Contents/Info.plist", false, false},
        {"/.config", false, false},
        {"/.config/app/settings", false, false},
        {"/.hidden", true, true},      // a hidden file stays
        {"/node_modules", true, true}, // so does a file of that name
        {"/link", true, true},
    };
    // The same tree is judged twice, so a difference between the masks comes from the iCloud
    // argument alone.
    const std::vector<bool> off = TidyScope::eligible(tree, "/home/ann", false);
    const std::vector<bool> on = TidyScope::eligible(tree, "/home/ann", true);
    for (const auto& c : cases) {
        const std::string path = std::string("/home/ann") + c.path;
        EXPECT_EQ(at(off, tree, path), c.offICloud) << path;
        EXPECT_EQ(at(on, tree, path), c.onICloud) << path << " with iCloud Desktop and Documents";
    }
}

TEST(TidyScope, WorkingTreeMarks)
{
    const FileTree tree = homeTree();
    const std::vector<bool> roots = TidyScope::workingTreeRoots(tree);
    const std::vector<bool> holds = TidyScope::holdsWorkingTree(tree);
    // A root directly contains a version control entry, which may be a folder or, as in gitfile, a
    // plain file. The holds mark also covers each folder above a root: repo marks itself, Projects
    // and /home/ann. It does not go down, so ".git" has neither mark.
    const struct {
        const char* path;
        bool root, holds;
    } cases[] = {
        {"/home/ann", false, true},
        {"/home/ann/Projects", false, true},
        {"/home/ann/Projects/repo", true, true},
        {"/home/ann/Projects/repo/.git", false, false},
        {"/home/ann/Projects/gitfile", true, true},
        {"/home/ann/Projects/svn", true, true},
        {"/home/ann/Projects/web", false, false},
        {"/home/ann/Documents", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(at(roots, tree, c.path), c.root) << c.path;
        EXPECT_EQ(at(holds, tree, c.path), c.holds) << c.path;
    }
}

TEST(TidyScope, WhereTheScanRootLies)
{
    // Counts the eligible nodes of a whole tree, so 0 means that not even the root got through.
    const auto eligibleCount = [](const FileTree& tree, const std::string& home) {
        const std::vector<bool> mask = TidyScope::eligible(tree, home, false);
        return std::count(mask.begin(), mask.end(), true);
    };
    // A folder inside home: the root stands in for home, its children are tested as home's.
    const FileTree inside = makeTree("/home/ann/Projects", {{.path = "Library/x"}, {.path = "src/a.c"}});
    const std::vector<bool> insideMask = TidyScope::eligible(inside, "/home/ann", false);
    // Index 0 is the root of the scan.
    EXPECT_TRUE(insideMask[0]);
    EXPECT_FALSE(at(insideMask, inside, "/home/ann/Projects/Library/x"));
    EXPECT_TRUE(at(insideMask, inside, "/home/ann/Projects/src/a.c"));

    // Outside home, or a root inside home that is itself kept out: nothing.
    EXPECT_EQ(eligibleCount(makeTree("/Applications", {{.path = "Tool/a"}}), "/home/ann"), 0);
    // "/home/annex" begins with the text "/home/ann" but is not inside it, so paths must be
    // compared by whole components.
    EXPECT_EQ(eligibleCount(makeTree("/home/annex", {{.path = "a"}}), "/home/ann"), 0);
    // In this and the next two trees the root is ruled out by its own name or content, and the
    // plain file "a" below it goes with it.
    EXPECT_EQ(eligibleCount(makeTree("/home/ann/.config", {{.path = "a"}}), "/home/ann"), 0);
    EXPECT_EQ(eligibleCount(makeTree("/home/ann/web/node_modules", {{.path = "a"}}), "/home/ann"), 0);
    EXPECT_EQ(eligibleCount(makeTree("/home/ann/repo", {{.path = ".git/HEAD"}, {.path = "a"}}), "/home/ann"), 0);
    // Home itself is a working tree here, which empties the whole scope.
    EXPECT_EQ(eligibleCount(makeTree("/home/ann", {{.path = ".hg", .flags = folder}, {.path = "a"}}), "/home/ann"), 0);

    // A whole-disk scan: home is found by path and only its subtree can be eligible.
    const FileTree disk = makeTree("/", {{.path = "etc/passwd"}, {.path = "home/ann/Music/a.mp3"}, {.path = "home/bob/b"}});
    const std::vector<bool> diskMask = TidyScope::eligible(disk, "/home/ann", false);
    // The root contains home but lies outside it, so it stays out.
    EXPECT_FALSE(diskMask[0]);
    EXPECT_FALSE(at(diskMask, disk, "/etc/passwd"));
    EXPECT_FALSE(at(diskMask, disk, "/home/bob/b"));
    EXPECT_TRUE(at(diskMask, disk, "/home/ann"));
    EXPECT_TRUE(at(diskMask, disk, "/home/ann/Music/a.mp3"));
    // The three are /home/ann, Music and a.mp3.
    EXPECT_EQ(eligibleCount(disk, "/home/ann"), 3);
}

TEST(TidyScope, DetachedNodesAndTheirSubtreesAreNeverEligible)
{
    FileTree tree = makeTree("/home/ann", {{.path = "Old/deep/a"}, {.path = "Keep/b"}});
    // Indices are taken while the nodes are still attached, because the checks below read the mask
    // at these places after the removal.
    const std::int64_t old = *tree.indexOfPath("/home/ann/Old", PathCanonicalizer::shared());
    const std::int64_t deep = *tree.indexOfPath("/home/ann/Old/deep", PathCanonicalizer::shared());
    // Just the top folder is named; what lies below it must drop out as well.
    tree.remove({old});
    const std::vector<bool> mask = TidyScope::eligible(tree, "/home/ann", false);
    // Detached nodes keep their slots, so the earlier indices still point at the same nodes. It is
    // an ASSERT because the reads below would run past a shorter mask.
    ASSERT_EQ(mask.size(), static_cast<std::size_t>(tree.count()));
    EXPECT_FALSE(mask[static_cast<std::size_t>(old)]);
    EXPECT_FALSE(mask[static_cast<std::size_t>(deep)]);
    // The index after deep is taken to be its child "a", so this check leans on the order in which
    // makeTree numbers nodes.
    EXPECT_FALSE(mask[static_cast<std::size_t>(deep + 1)]);
    EXPECT_TRUE(at(mask, tree, "/home/ann/Keep/b"));
}

TEST(TidyScope, ICloudDesktopAndDocumentsFollowsLinks)
{
    OrletTest::TempDir home;
    EXPECT_FALSE(TidyScope::iCloudDesktopDocumentsOn(home.path()));
    const std::string drive = home.makeFolder("Library/Mobile Documents/com~apple~CloudDocs");
    // A link that leads nowhere does not switch the setting on.
    home.makeSymlink("Library/Mobile Documents/com~apple~CloudDocs/Desktop", home / "nowhere");
    EXPECT_FALSE(TidyScope::iCloudDesktopDocumentsOn(home.path()));
    home.makeFolder("elsewhere");
    // One entry that leads to an existing folder is enough: Documents turns the answer to true
    // while Desktop still dangles.
    home.makeSymlink("Library/Mobile Documents/com~apple~CloudDocs/Documents", home / "elsewhere");
    EXPECT_TRUE(TidyScope::iCloudDesktopDocumentsOn(home.path()));
    EXPECT_TRUE(TidyScope::iCloudDesktopDocumentsOn(home.path() + "/")); // a trailing "/" changes nothing
    // Adding or dropping a cloud folder name changes this count.
    EXPECT_EQ(TidyScope::cloudHomeNames().size(), 7u);
}

} // namespace
