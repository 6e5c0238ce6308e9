/*
 * Builds deletion items from nodes of a scanned tree and checks their identity, blocking reason,
 * note and title against files on the disk. ScannedFixture writes a small home folder, scan()
 * turns what lstat says of it into a FileTree, and nodeOf or childByBytes finds the node that is
 * handed to DeletionItem::fromTree with a policy. fromTree looks at the disk as well as the tree,
 * so the order matters: scan first, then change or remove files, then ask for the item. The
 * sharing test differs, as it runs the real TreeScanner on Btrfs and XFS disks.
 */
#include "OrletCore/deletion/DeletionItem.hpp"

#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/ScanCancellation.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TreeFixture.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

namespace OrletCore {
namespace {

using OrletTest::TreeEntry;

// A folder on disk with a home folder and an application folder in it, and a tree of it made
// from what lstat says of each entry, as a scan would record it.
struct ScannedFixture {
    // Must stay the first member: members are initialised in the order they are declared, and home
    // and apps call dir.makeFolder.
    OrletTest::TempDir dir;
    std::string home = dir.makeFolder("home");
    std::string apps = dir.makeFolder("Apps");
    std::vector<std::string> paths; // below dir, in the tree's order

    ScannedFixture()
    {
        // The contents matter only where a test rewrites a file: "old" has 3 bytes, so longer text
        // changes the recorded size.
        dir.writeFile("home/Documents/a.txt", "hello");
        dir.writeFile("home/Documents/rewritten.txt", "old");
        dir.writeFile("home/Documents/gone.txt");
        dir.writeFile("home/Media/Lib.photoslibrary/db");
        // With the two links made below, lstat reports three links for linked.txt, which is what
        // earns it the note about other links.
        dir.writeFile("home/Documents/linked.txt", "shared");
        ::link((home + "/Documents/linked.txt").c_str(), (home + "/Documents/linked-2.txt").c_str());
        ::link((home + "/Documents/linked.txt").c_str(), (home + "/Documents/linked-3.txt").c_str());
        // This file has two links, and entry() also marks it as possibly sharing blocks. It thus
        // meets the conditions of both notes and shows which one wins.
        dir.writeFile("home/Documents/clone.bin", "c");
        ::link((home + "/Documents/clone.bin").c_str(), (home + "/Documents/clone-2.bin").c_str());
        // An application outside the application folders. It must come out as an ordinary home
        // item although its name ends in .app.
        dir.writeFile("home/Downloads/Tool.app/Contents/Info.plist");
        dir.writeFile("home/Pictures/2019/beach.jpg");
        dir.writeFile("home/Pictures/2019/rewritten.jpg", "old");
        dir.writeFile("home/Library/Developer/Xcode/cache");
        dir.writeFile("home/Library/Caches/DerivedData/x");
        // One bundle directly in the application folder and one a folder deeper; both count as
        // application bundles.
        dir.writeFile("Apps/Tool.app/Contents/Info.plist");
        dir.writeFile("Apps/Utilities/Tool.app/Contents/Info.plist");
        dir.writeFile("sys/config");
        // Each folder stands before what it holds. The list is shorter than the disk: the extra
        // links and the insides of the .app folders, Xcode and DerivedData are left out. A test
        // that adds a file must add its path here before scan(), or the tree has no node for it.
        paths = {"home",
                 "home/Documents",
                 "home/Documents/a.txt",
                 "home/Documents/rewritten.txt",
                 "home/Documents/gone.txt",
                 "home/Documents/linked.txt",
                 "home/Documents/clone.bin",
                 "home/Media",
                 "home/Media/Lib.photoslibrary",
                 "home/Media/Lib.photoslibrary/db",
                 "home/Downloads",
                 "home/Downloads/Tool.app",
                 "home/Pictures",
                 "home/Pictures/2019",
                 "home/Pictures/2019/beach.jpg",
                 "home/Pictures/2019/rewritten.jpg",
                 "home/Library",
                 "home/Library/Developer",
                 "home/Library/Developer/Xcode",
                 "home/Library/Caches",
                 "home/Library/Caches/DerivedData",
                 "Apps",
                 "Apps/Tool.app",
                 "Apps/Utilities",
                 "Apps/Utilities/Tool.app",
                 "sys",
                 "sys/config"};
    }

    // Describes one path as it is on the disk now. lstat does not follow a symbolic link. If the
    // path is missing the test fails, but goes on with a zeroed record.
    TreeEntry entry(const std::string& relative) const
    {
        struct stat info{};
        EXPECT_EQ(::lstat((dir / relative).c_str(), &info), 0) << relative;
        const bool folder = S_ISDIR(info.st_mode);
        // st_blocks counts units of 512 bytes whatever the block size of the file system, so 8
        // blocks give 4096 bytes. A folder gets logical size 0 and one link, because on many file
        // systems its link count reflects its subfolders and would look like hard links.
        TreeEntry e{.path = relative,
                    .allocated = static_cast<std::uint64_t>(info.st_blocks) * 512,
                    .flags = folder ? NodeFlags::folder : NodeFlags{},
                    .logical = folder ? 0 : static_cast<std::uint64_t>(info.st_size),
                    .inode = info.st_ino,
                    .links = folder ? std::uint16_t{1} : static_cast<std::uint16_t>(info.st_nlink),
                    .modifiedMinutes = minutesSince1970(info.st_mtim.tv_sec)};
        // lstat cannot tell whether extents are shared, so the flag is set by name for the one
        // file that stands for a clone.
        if (relative.ends_with("clone.bin")) e.flags.insert(NodeFlags::mayShareBlocks);
        return e;
    }

    // Takes a snapshot: the tree keeps the sizes and times of this moment, and later changes on
    // the disk show up only as a difference from it.
    FileTree scan() const
    {
        std::vector<TreeEntry> entries;
        for (const auto& p : paths) entries.push_back(entry(p));
        return OrletTest::makeTree(dir.path(), entries);
    }

    // The fixture's own folders stand in for the application folders and system roots, so the
    // results do not depend on the machine. Every path counts as writable, which keeps file
    // permissions from adding a reason of their own to block.
    SafetyPolicy policy() const
    {
        return SafetyPolicy({.home = home,
                             .applicationFolders = std::vector<std::string>{apps},
                             .systemRoots = {dir / "sys"},
                             .canonicalizer = PathCanonicalizer(""),
                             .dataHome = home + "/.local/share"},
                            {.isWritable = [](const std::string&) { return true; }});
    }
};

// Finds the node of a path. For an unknown path it records a failure and returns 0, the root, so
// that the caller still has a valid index to go on with.
std::int64_t nodeOf(const FileTree& tree, const std::string& path)
{
    const auto index = tree.indexOfPath(path, PathCanonicalizer(""));
    EXPECT_TRUE(index.has_value()) << path;
    return index.value_or(0);
}

TEST(DeletionItemFromTree, BuildsTheItemAsTheUserSawIt)
{
    ScannedFixture f;
    const FileTree tree = f.scan();
    const SafetyPolicy policy = f.policy();
    const std::string path = f.home + "/Documents/a.txt";
    const std::int64_t node = nodeOf(tree, path);

    const auto item = DeletionItem::fromTree(tree, node, DeletionModule::map, policy);
    ASSERT_TRUE(item.has_value());
    // The id is the module's name, a colon and the path. The stamp is read from the disk here,
    // independently of the tree, and matches because nothing has touched the file since the scan.
    const DeletionItem expected{.id = "map:" + path,
                                .module = DeletionModule::map,
                                .title = "a.txt",
                                .detail = path,
                                .url = path,
                                .root = AllowedRoot::homeItem,
                                .scanStamp = *FileStamp::of(path),
                                .estimatedBytes = tree.allocated(node),
                                .keep = std::nullopt,
                                .blockedReason = std::nullopt,
                                .note = std::nullopt,
                                .preselected = false};
    EXPECT_EQ(*item, expected);

    // The same file from another producer is another item.
    EXPECT_EQ(DeletionItem::fromTree(tree, node, DeletionModule::largeOld, policy)->id, "largeOld:" + path);
}

TEST(DeletionItemFromTree, GivesNoItemForAFileGoneSinceTheScan)
{
    ScannedFixture f;
    const FileTree tree = f.scan();
    // The node outlives the file: nodeOf still finds it in the tree, and it is fromTree that
    // notices the loss. The answer is no item at all, not a blocked one.
    ASSERT_EQ(::unlink((f.home + "/Documents/gone.txt").c_str()), 0);
    EXPECT_FALSE(DeletionItem::fromTree(tree, nodeOf(tree, f.home + "/Documents/gone.txt"), DeletionModule::map,
                                        f.policy()));
}

// Several paths deserve more than one reason, which fixes the order of the checks: a change since
// the scan, then protected data inside, then the policy. The two files are rewritten after the
// scan from 3 to 14 bytes, so the size gives them away even within the same minute.
TEST(DeletionItemFromTree, BlocksWithTheFirstReasonThatApplies)
{
    ScannedFixture f;
    const FileTree tree = f.scan();
    const SafetyPolicy policy = f.policy();
    const std::string h = f.home;
    for (const char* rewritten : {"home/Documents/rewritten.txt", "home/Pictures/2019/rewritten.jpg"})
        std::ofstream(f.dir / rewritten, std::ios::trunc) << "new and longer";
    // UTIME_OMIT leaves the access time alone, and the modification time becomes 86400 s, which is
    // minute 1440. A folder is recorded with size 0 and its time in minutes, so a recent time
    // could fall in the scanned minute and go unnoticed.
    const timespec longAgo[2] = {{0, UTIME_OMIT}, {86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (h + "/Media/Lib.photoslibrary").c_str(), longAgo, 0), 0);

    // An empty reason means that the item may be selected.
    struct Case {
        std::string path;
        std::optional<std::string> blocked;
    };
    // The unchanged folders matter too. Rewriting a file in place does not touch its folder's
    // modification time, so Documents still gets the policy's answer, and changing the time of
    // Lib.photoslibrary leaves Media as scanned. Creating or removing an entry in either after the
    // scan would turn their answers into "Changed since the scan".
    const Case cases[] = {
        {h + "/Documents/rewritten.txt", "Changed since the scan \u2014 scan again"},
        {h + "/Pictures/2019/rewritten.jpg", "Changed since the scan \u2014 scan again"}, // before the policy
        {h + "/Media/Lib.photoslibrary", "Changed since the scan \u2014 scan again"},       // before protected data
        {h + "/Media", "Contains protected data (a photo library, keychain or backup)"}, // before the policy
        {h + "/Pictures/2019/beach.jpg", "Protected: ~/Pictures"},
        {h + "/Library/Developer/Xcode", "Developer caches \u2014 use Veltrane Glimmet"},
        {f.dir / "sys/config", "System-wide: needs an administrator; Pellum does not change it"},
        {h + "/Documents", "Too close to the home folder"},
        {h + "/Library/Caches/DerivedData", std::nullopt}, // allowed: no advice either
        {h + "/Documents/a.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto item = DeletionItem::fromTree(tree, nodeOf(tree, c.path), DeletionModule::map, policy);
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->blockedReason, c.blocked);
        // Selectable exactly when there is no reason: the two must not drift apart.
        EXPECT_EQ(item->isSelectable(), !c.blocked);
    }
}

// The placement rule follows from where the path lies, and the note from the links and flags in
// the tree. Both are settled apart from the blocking reason: Documents is blocked and still gets
// homeItem.
TEST(DeletionItemFromTree, ChoosesThePlacementRuleAndTheNote)
{
    ScannedFixture f;
    // Assembled by hand instead of through scan(), so that one entry can be altered before the
    // tree is made.
    std::vector<TreeEntry> entries;
    for (const auto& p : f.paths) entries.push_back(f.entry(p));
    // Index 1 is home/Documents in paths; reordering that list would put the links on another
    // entry.
    entries[1].links = 3; // a folder with several links gets no note
    const FileTree tree = OrletTest::makeTree(f.dir.path(), entries);
    const SafetyPolicy policy = f.policy();
    const std::string h = f.home;

    const std::string tooClose = "Too close to the home folder";
    struct Case {
        std::string path;
        AllowedRoot root;
        std::optional<std::string> note, blocked;
    };
    // linked.txt has three links and no sharing flag. clone.bin has two links and the flag, and
    // gets only the note about storage, so sharing goes before links.
    const Case cases[] = {
        {f.apps + "/Tool.app", AllowedRoot::applicationBundle, std::nullopt, std::nullopt},
        {f.apps + "/Utilities/Tool.app", AllowedRoot::applicationBundle, std::nullopt, std::nullopt},
        {h + "/Downloads/Tool.app", AllowedRoot::homeItem, std::nullopt, std::nullopt}, // an ordinary home item
        {h + "/Documents/linked.txt", AllowedRoot::homeItem, "Frees nothing while other links exist", std::nullopt},
        {h + "/Documents/clone.bin", AllowedRoot::homeItem, "May share storage; moving it may free less", std::nullopt},
        {h + "/Documents", AllowedRoot::homeItem, std::nullopt, tooClose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto item = DeletionItem::fromTree(tree, nodeOf(tree, c.path), DeletionModule::map, policy);
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->root, c.root);
        EXPECT_EQ(item->note, c.note);
        EXPECT_EQ(item->blockedReason, c.blocked);
    }
}

// The child of `folder` whose stored name is exactly `bytes`.
std::int64_t childByBytes(const FileTree& tree, std::int64_t folder, std::string_view bytes)
{
    // Compares the stored bytes, not the decoded text: "bad\xFF.txt" and its sibling with the
    // replacement character look the same once decoded.
    for (const std::uint32_t child : tree.children(folder))
        if (tree.nameBytes(child) == bytes) return child;
    // As in nodeOf, the failure is recorded and the root returned.
    ADD_FAILURE() << "no child " << bytes;
    return 0;
}

// The url and the id keep the raw bytes so that they name the right file, while the title and the
// detail are decoded for display. Here the decoded form is also the real name of a sibling, so a
// lookup by the shown text would reach the wrong file.
TEST(DeletionItemFromTree, ANameThatIsNotUtf8NamesItsOwnFileAndIsNeverOffered)
{
    ScannedFixture f;
    // The byte FF occurs nowhere in valid UTF-8. The bytes EF BF BD are the replacement character
    // itself, so the second name is valid. C3 opens a two-byte sequence that the space after it
    // cannot complete.
    const std::string bad = f.dir.writeFile("home/Documents/bad\xFF.txt", "mine");
    const std::string replaced = f.dir.writeFile("home/Documents/bad\xEF\xBF\xBD.txt", "a sibling, longer");
    const std::string inside = f.dir.writeFile("home/Documents/odd\xC3 folder/a.txt", "in a folder of a bad name");
    for (const char* added : {"home/Documents/bad\xFF.txt", "home/Documents/bad\xEF\xBF\xBD.txt",
                              "home/Documents/odd\xC3 folder", "home/Documents/odd\xC3 folder/a.txt"})
        f.paths.push_back(added);
    const FileTree tree = f.scan();
    const SafetyPolicy policy = f.policy();
    // Documents can be found by path because its own name is valid; below it the children are
    // looked up by their bytes.
    const std::int64_t documents = nodeOf(tree, f.home + "/Documents");

    const auto item = DeletionItem::fromTree(tree, childByBytes(tree, documents, "bad\xFF.txt"), DeletionModule::map,
                                             policy);
    ASSERT_TRUE(item.has_value()) << "the file is there, under its own bytes";
    EXPECT_EQ(item->url, bad);
    EXPECT_EQ(item->id, "map:" + bad);
    // The two files differ in inode and in length, 4 bytes against 17, so a stamp of the wrong one
    // cannot pass.
    EXPECT_EQ(item->scanStamp, *FileStamp::of(bad)) << "not the sibling's";
    EXPECT_EQ(item->title, "bad\xEF\xBF\xBD.txt");
    EXPECT_EQ(item->detail, replaced) << "shown decoded";
    // The journal could not record it, so the trasher would skip it: it is blocked from the start.
    const std::string unrecordable = "The name is not valid UTF-8, so the journal could not record it; nothing was moved";
    EXPECT_EQ(item->blockedReason, unrecordable);

    const auto sibling = DeletionItem::fromTree(tree, childByBytes(tree, documents, "bad\xEF\xBF\xBD.txt"),
                                                DeletionModule::map, policy);
    ASSERT_TRUE(sibling.has_value());
    EXPECT_EQ(sibling->url, replaced);
    EXPECT_EQ(sibling->scanStamp, *FileStamp::of(replaced));
    EXPECT_EQ(sibling->blockedReason, std::nullopt) << "a name with the replacement character is valid UTF-8";

    // A folder's bad name blocks the folder and what it holds.
    const std::int64_t folder = childByBytes(tree, documents, "odd\xC3 folder");
    // a.txt has a valid name of its own. It is blocked because its whole path would have to be
    // recorded, and that holds the folder's stray byte.
    for (const std::int64_t node : {folder, childByBytes(tree, folder, "a.txt")}) {
        const auto blocked = DeletionItem::fromTree(tree, node, DeletionModule::largeOld, policy);
        ASSERT_TRUE(blocked.has_value()) << node;
        EXPECT_EQ(blocked->blockedReason, unrecordable) << blocked->detail;
        EXPECT_FALSE(blocked->isSelectable());
    }
    EXPECT_EQ(DeletionItem::fromTree(tree, childByBytes(tree, folder, "a.txt"), DeletionModule::map, policy)->url,
              inside);
}

// On file systems that share extents, the item of a reflinked copy (and of its original) says that
// moving it may free less; a plain copy's says nothing. The scan asked nothing: the item asks.
TEST(DeletionItemFromTree, NotesSharedStorageOnBtrfsAndXfs)
{
    // The function runs once for each disk and answers with text: empty for success, otherwise
    // what went wrong.
    const OrletTest::SharingRuns runs = OrletTest::onBtrfsAndXfs([](const std::string& disk) {
        const std::string documents = disk + "/home/Documents";
        std::filesystem::create_directories(documents);
        // Btrfs can keep small files inline in its metadata, where there is no data extent to
        // share; 300,000 bytes is far beyond that.
        std::ofstream(documents + "/original") << std::string(300'000, 'o');
        if (std::string failed = OrletTest::copyWithAndWithoutSharing(documents + "/original",
                                                                      documents + "/reflinked", documents + "/plain");
            !failed.empty())
            return failed;
        const ScanCancellation never;
        const FileTree tree = TreeScanner::scan(disk, 2, never, {}).tree;
        const SafetyPolicy policy({.home = disk + "/home",
                                   .applicationFolders = std::nullopt,
                                   .systemRoots = {},
                                   .canonicalizer = PathCanonicalizer(""),
                                   .dataHome = disk + "/home/.local/share"},
                                  {.isWritable = [](const std::string&) { return true; }});
        const std::optional<std::string> shares = "May share storage; moving it may free less";
        // Mismatches are gathered, so one run reports all three files instead of stopping at the
        // first.
        std::string failures;
        for (const auto& [name, note] : {std::pair{"original", shares}, std::pair{"reflinked", shares},
                                         std::pair{"plain", std::optional<std::string>()}}) {
            const auto node = tree.indexOfPath(documents + "/" + name, PathCanonicalizer(""));
            // A path missing from the tree and a refused item both end as nullopt and are reported
            // as "no item".
            const auto item = node ? DeletionItem::fromTree(tree, *node, DeletionModule::map, policy) : std::nullopt;
            if (!item) failures += std::string("no item for ") + name + "; ";
            else if (item->note != note)
                failures += std::string("the note of ") + name + " is " + item->note.value_or("none") + "; ";
        }
        return failures;
    });
    // An entry with empty text is a file system that passed. Only when there are no entries at all
    // is the test skipped, with the reason given.
    for (const auto& [type, failure] : runs.failures) EXPECT_EQ(failure, "") << type;
    if (runs.failures.empty()) GTEST_SKIP() << runs.unavailable;
}

// Node 0 is the root of the tree. Its title is the last component of its path, and "/", which has
// none, is shown whole.
TEST(DeletionItemFromTree, TitlesTheRootByItsPath)
{
    ScannedFixture f;
    const SafetyPolicy policy = f.policy();
    // No entries makes a tree of the root alone. The folder has to exist, since a missing one
    // would give no item.
    const FileTree tree = OrletTest::makeTree(f.home + "/Documents", {});
    EXPECT_EQ(DeletionItem::fromTree(tree, 0, DeletionModule::map, policy)->title, "Documents");
    const FileTree whole = OrletTest::makeTree("/", {});
    const auto root = DeletionItem::fromTree(whole, 0, DeletionModule::map, policy);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->title, "/");
    EXPECT_EQ(root->id, "map:/");
    // The file system's root gets an item that can be shown but not chosen.
    EXPECT_FALSE(root->isSelectable());
}

} // namespace
} // namespace OrletCore
