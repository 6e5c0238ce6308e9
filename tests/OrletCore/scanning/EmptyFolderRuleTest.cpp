/*
 * Checks which folders of a scanned tree count as empty. emptyMask gives one answer per node,
 * indexed like the tree, and a folder is empty when it holds nothing but empty folders and
 * .DS_Store files. treeIsEmptyFolder judges the tree as a whole and is stricter, since it also
 * looks at the count of unreadable entries. Trees come from makeTree, or from FileTreeBuilder
 * where a test needs unlisted folders or counts.
 */
#include "OrletCore/scanning/EmptyFolderRule.hpp"
#include "OrletCore/scanning/FileTreeBuilder.hpp"

#include "tests/support/TreeFixture.hpp"

#include <gtest/gtest.h>

namespace {
using namespace OrletCore;
using OrletTest::makeTree;

const PathCanonicalizer identity{""};
constexpr NodeFlags folder = NodeFlags::folder;

// The masks as the rule states them in numbers.
static_assert(EmptyFolderRule::folderMask == 153);
// Changing the number behind a flag used in either mask stops the build here, before any test
// runs.
static_assert(EmptyFolderRule::childMask == 156);

// A path that is not in the tree marks the test failed and returns false; the check of i keeps the
// empty optional from being used as an index.
bool emptyAt(const FileTree& tree, const std::string& path)
{
    const auto i = tree.indexOfPath(path, identity);
    EXPECT_TRUE(i.has_value()) << path;
    return i && EmptyFolderRule::emptyMask(tree)[static_cast<std::size_t>(*i)];
}

TEST(EmptyFolderRule, WhatCountsAsEmpty)
{
    // One entry that does not qualify spoils the folders above it: x makes both cloud/deeper and
    // cloud not empty. In nested, the 4096 allocated bytes of .DS_Store do not matter, but in
    // withLink the same name on a symbolic link does.
    const FileTree tree = makeTree("/r", {
        {.path = "bare", .flags = folder},
        {.path = "nested/a/.DS_Store", .allocated = 4096},
        {.path = "nested/b", .flags = folder},
        {.path = "nested/.DS_Store", .allocated = 4096},
        {.path = "withFile/.DS_Store"},
        {.path = "withFile/notes.txt"},
        {.path = "withLink/.DS_Store", .flags = NodeFlags::symlink},
        {.path = "cloud/deeper/x", .flags = NodeFlags::dataless},
        {.path = "mount/usb", .flags = folder | NodeFlags::otherVolume},
        {.path = "locked/in", .flags = folder | NodeFlags::unreadable},
        {.path = "Tool.app/Contents", .flags = folder},
        {.path = "caseMatters/.ds_store"},
    });
    const struct {
        const char* path;
        bool empty;
    } cases[] = {
        {"/r/bare", true},           {"/r/nested", true},        {"/r/nested/a", true},
        {"/r/nested/b", true},       {"/r/withFile", false},     {"/r/withLink", false},
        {"/r/cloud/deeper", false},  {"/r/cloud", false},        {"/r/mount", false},
        {"/r/mount/usb", false},     {"/r/locked", false},       {"/r/locked/in", false},
        {"/r/Tool.app", true},       {"/r/caseMatters", false},  {"/r", false},
        {"/r/nested/.DS_Store", false}, // a file is never an empty folder
    };
    for (const auto& c : cases) EXPECT_EQ(emptyAt(tree, c.path), c.empty) << c.path;
}

TEST(EmptyFolderRule, DetachedChildrenDoNotCount)
{
    FileTree tree = makeTree("/r", {{.path = "d/f"}});
    EXPECT_FALSE(emptyAt(tree, "/r/d"));
    // The root is node 0, d is 1 and f is 2, so this detaches the file. With it gone d is empty,
    // and so is the whole tree.
    tree.remove({2});
    EXPECT_TRUE(emptyAt(tree, "/r/d"));
    EXPECT_TRUE(EmptyFolderRule::treeIsEmptyFolder(tree));
}

TEST(EmptyFolderRule, FoldersACancelLeftUnlistedAreNotKnownToBeEmpty)
{
    FileTreeBuilder b("/r");
    b.addRoot({.flags = folder});
    const std::int64_t listed = b.addFolder(0, "listed");
    const std::int64_t parent = b.addFolder(0, "parent");
    const std::int64_t unlisted = b.addFolder(parent, "unlisted");
    // This folder has no children in the tree only because it was never listed. Counting it as
    // empty would be a guess, so the mark makes both it and its parent not empty, while listed,
    // equally bare, still is.
    b.markUnlisted(unlisted);
    const FileTree tree = std::move(b).finish();
    const std::vector<bool> mask = EmptyFolderRule::emptyMask(tree);
    EXPECT_TRUE(mask[static_cast<std::size_t>(listed)]);
    EXPECT_FALSE(mask[static_cast<std::size_t>(unlisted)]);
    EXPECT_FALSE(mask[static_cast<std::size_t>(parent)]);
}

// The unreadable count belongs to the tree and marks no node, so with a count of 1 the mask still
// calls the root empty while treeIsEmptyFolder refuses. The last case has had no root added and
// must give false as well.
TEST(EmptyFolderRule, TreeIsEmptyOnlyWithNothingUnreadable)
{
    const auto tree = [](std::int64_t unreadable, NodeFlags rootFlags) {
        FileTreeBuilder b("/r");
        b.addRoot({.flags = rootFlags});
        b.addFolder(0, "inner");
        b.addCounts(unreadable, 0, 0);
        return std::move(b).finish();
    };
    EXPECT_TRUE(EmptyFolderRule::treeIsEmptyFolder(tree(0, folder)));
    const FileTree withUnreadable = tree(1, folder);
    EXPECT_TRUE(EmptyFolderRule::emptyMask(withUnreadable)[0]);
    EXPECT_FALSE(EmptyFolderRule::treeIsEmptyFolder(withUnreadable));
    EXPECT_FALSE(EmptyFolderRule::treeIsEmptyFolder(tree(0, folder | NodeFlags::dataless)));
    EXPECT_FALSE(EmptyFolderRule::treeIsEmptyFolder(FileTree("/r")));
}

} // namespace
