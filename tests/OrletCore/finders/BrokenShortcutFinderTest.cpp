/*
 * Runs BrokenShortcutFinder over a temporary home on the real disk, while tables filled by each
 * test answer for aliases, the Dock, launch agents and single path lookups. A test places files
 * and links, gets a FileTree either from the real scanner or built by hand with aliases marked,
 * and passes it to run together with the home path and a policy. The rows that come back are
 * compared by title, path, blocked reason, note, stamp and order. The finder's callbacks read the
 * fixture through its address, so the fixture must outlive the finder and stay where it is. The
 * last two tests use no fixture and call the finder's static functions on the disk itself.
 */
#include "OrletCore/finders/BrokenShortcutFinder.hpp"

#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/FileTreeBuilder.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>

namespace {
using namespace OrletCore;
using Finder = BrokenShortcutFinder;
using Kind = Finder::AliasKind;

// A temporary home on disk and a finder whose readers answer from tables: nothing in the Dock,
// no launch agents and no aliases unless a test says so.
struct ShortcutFixture {
    OrletTest::TempHome home;
    std::vector<std::string> dock;
    std::vector<Finder::LoginHint> agents;
    std::map<std::string, Finder::AliasResolution> aliases; // by path below home
    std::map<std::string, Finder::LStat> statuses;          // by absolute path; missing when absent
    bool sollen = false;
    // Every path the finder asked to resolve, below home and in the order asked, so that a test
    // can show an entry was never resolved at all.
    std::vector<std::string> resolved;

    // Drops the home path and the slash after it: with home "/tmp/h", "/tmp/h/Aliases/gone"
    // becomes "Aliases/gone". The prefix is not checked, and home itself makes substr throw,
    // because the start then lies one past the end.
    std::string below(const std::string& path) const { return path.substr(home.path().size() + 1); }

    // The lambdas capture this and read the tables when they are called, not when the finder is
    // made. A test may therefore fill or change the tables up to the moment it calls run.
    Finder finder()
    {
        Finder::Operations ops;
        // The path is recorded before the lookup, so a request for an alias that has no table
        // entry shows up in resolved as well.
        ops.resolveAlias = [this](const std::string& path) {
            resolved.push_back(below(path));
            const auto it = aliases.find(below(path));
            return it == aliases.end() ? Finder::AliasResolution{} : it->second;
        };
        ops.mountedVolumeUUIDs = [] { return std::set<std::string>{}; };
        ops.dockAppPaths = [this] { return dock; };
        // The expectation checks that the finder hands on the same home that was given to run,
        // since the agents are looked up by it.
        ops.loginItemPaths = [this](const std::string& h) {
            EXPECT_EQ(h, home.path());
            return agents;
        };
        // The lookup is by exact string. A path without an entry answers as absent even if the
        // machine running the test has it, which keeps the Dock and login results independent of
        // that machine.
        ops.lstat = [this](const std::string& path) {
            const auto it = statuses.find(path);
            return it == statuses.end() ? Finder::LStat{} : it->second;
        };
        ops.iCloudDesktopDocuments = [](const std::string&) { return false; };
        ops.sollenInstalled = [this] { return sollen; };
        return Finder(std::move(ops));
    }

    // Walks the real disk, for tests that need no alias marked. Where one is needed,
    // treeWithAliases builds the tree instead.
    FileTree scan() const { return TreeScanner::scan(home.path(), 2, ScanCancellation(), {}).tree; }

    // A tree of the given entries below home, made from what lstat says of each (parents first),
    // with the named ones marked as Finder aliases: the scan a Mac would have made.
    FileTree treeWithAliases(const std::vector<std::string>& entries, const std::vector<std::string>& aliasEntries) const
    {
        FileTreeBuilder b(home.path());
        // Uses lstat rather than stat, so that a link is described as itself and a dangling one
        // does not fail. The check is EXPECT because ASSERT cannot be used in a lambda that
        // returns a value; after a failure the zeroed info is used and the test goes on, already
        // marked as failed.
        const auto node = [](const std::string& path) {
            struct stat info{};
            EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
            const bool folder = S_ISDIR(info.st_mode);
            const NodeFlags flags = folder ? NodeFlags::folder : S_ISLNK(info.st_mode) ? NodeFlags::symlink : NodeFlags{};
            // st_blocks counts units of 512 bytes whatever the block size of the file system, so 8
            // blocks give 4096 bytes allocated. Folders get a logical size of 0. The name is left
            // unset here because only the caller knows how the path was split.
            return FileTreeBuilder::Node{.flags = flags,
                                         .allocated = static_cast<std::uint64_t>(info.st_blocks) * 512,
                                         .logical = folder ? 0 : static_cast<std::uint64_t>(info.st_size),
                                         .modifiedMinutes = minutesSince1970(info.st_mtim.tv_sec),
                                         .inode = info.st_ino};
        };
        b.addRoot(node(home.path()));
        // Maps each path below home to its node. The empty key stands for the root at index 0,
        // which is how top-level entries find their parent.
        std::map<std::string, std::int64_t> index{{"", 0}};
        for (const std::string& e : entries) {
            // "Aliases/gone" splits into parent "Aliases" and name "gone"; "Aliases" has no slash,
            // so its parent is the empty key and its name the whole entry. A parent listed after
            // its child, or not at all, makes index.at throw.
            const std::size_t slash = e.rfind('/');
            const std::string parent = slash == std::string::npos ? "" : e.substr(0, slash);
            FileTreeBuilder::Node n = node(home / e);
            n.name = slash == std::string::npos ? e : e.substr(slash + 1);
            index[e] = b.add(index.at(parent), n);
        }
        // Marking needs the node's index, so it comes after all entries are added. An alias that
        // is missing from entries throws here instead of being ignored.
        for (const std::string& a : aliasEntries) b.markAlias(index.at(a));
        return std::move(b).finish();
    }

    // Every path counts as writable and there are no system roots, so a blocked reason in a row
    // does not stem from the permissions of the temporary folder.
    SafetyPolicy policy() const
    {
        return SafetyPolicy({.home = home.path(), .systemRoots = {}, .canonicalizer = PathCanonicalizer("")},
                            {.isWritable = [](const std::string&) { return true; }});
    }
};

// Keeps the order of the rows, which the tests on ordering rely on.
std::vector<std::string> titles(const std::vector<Finder::Row>& rows)
{
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.item.title);
    return out;
}

TEST(BrokenShortcutFinder, DanglingSymbolicLinksInHome)
{
    ShortcutFixture f;
    f.home.writeFile("Documents/here.txt", "x");
    f.home.writeFile("Documents/plain.txt", "x");
    f.home.makeSymlink("Documents/relative", "gone.txt");
    f.home.makeSymlink("Documents/absolute", f.home / "Documents/removed");
    // The target is under /Volumes on a disk that is not there. It is still expected as a row,
    // with the same reason as the other links.
    f.home.makeSymlink("Documents/mount", "/Volumes/Backup-not-here/Photos");
    // Here the target fails because a plain file stands where a folder is needed, not because a
    // name is missing. Both kinds of failure must count as dangling.
    f.home.makeSymlink("Documents/through-file", f.home / "Documents/plain.txt/inside");
    // Each link of the pair leads only to the other, so following either never reaches a file.
    // Both are expected as rows.
    f.home.makeSymlink("Documents/loop-a", "loop-b");
    f.home.makeSymlink("Documents/loop-b", "loop-a");
    f.home.makeSymlink("Documents/fine", "here.txt");
    // Points back at the home folder, which exists, so no row is expected. It also puts a cycle in
    // the scanned tree for anything that would follow links.
    f.home.makeSymlink("Documents/fine-folder", f.home.path());
    // Dangles like the others but lies in Library, and is absent from the expected titles: links
    // there are not reported.
    f.home.makeSymlink("Library/Caches/stale", "gone");
    f.home.makeSymlink("top-level", "nowhere");
    const FileTree tree = f.scan();

    const auto rows = f.finder().run(tree, f.home.path(), f.policy());
    // Sorted before comparing, because this test is about which links are found and not about
    // their order.
    std::vector<std::string> found = titles(rows);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"absolute", "loop-a", "loop-b", "mount", "relative", "through-file",
                                               "top-level"}));
    // Each row says where its link points, as the link reads, relative targets included.
    const std::map<std::string, std::string> targets{
        {"relative", "gone.txt"},
        {"absolute", f.home / "Documents/removed"},
        {"mount", "/Volumes/Backup-not-here/Photos"},
        {"through-file", f.home / "Documents/plain.txt/inside"},
        {"loop-a", "loop-b"},
        {"loop-b", "loop-a"},
        {"top-level", "nowhere"},
    };
    // The link itself is what each row must describe: its own path, stamp, time and allocated
    // size, the last two as the tree holds them. The row is listed but blocked, and lastPath is
    // the raw text of the link, so "gone.txt" is not made absolute. A title that is not in targets
    // makes at throw.
    for (const auto& row : rows) {
        const std::string path = row.item.url;
        EXPECT_EQ(row.item.id, "brokenShortcuts:" + path);
        EXPECT_EQ(row.item.module, DeletionModule::brokenShortcuts);
        EXPECT_EQ(row.item.detail, path);
        EXPECT_EQ(row.item.root, AllowedRoot::homeItem);
        EXPECT_EQ(row.item.blockedReason, "Remove it in the file manager");
        EXPECT_EQ(row.item.note, std::nullopt);
        EXPECT_FALSE(row.item.preselected);
        EXPECT_EQ(row.item.scanStamp, FileStamp::of(path));
        EXPECT_EQ(row.lastPath, targets.at(row.item.title));
        const auto i = tree.indexOfPath(path, PathCanonicalizer(""));
        ASSERT_TRUE(i.has_value());
        EXPECT_EQ(row.modified, tree.modified(*i));
        EXPECT_EQ(row.item.estimatedBytes, tree.allocated(*i));
    }
    EXPECT_TRUE(f.resolved.empty()); // no aliases on this disk
}

TEST(BrokenShortcutFinder, NamesThatAreNotUtf8ReachTheirOwnLinksAndAliases)
{
    // "\xE9" is a Latin-1 "e" with an accent: the names' decoded forms name nothing on the disk.
    ShortcutFixture f;
    const std::string alias = f.home.writeFile("Documents/alias\xE9", "alias");
    const std::string link = f.home.makeSymlink("Documents/gone\xE9", "nowhere");
    // Built by hand because the alias has to be marked; the file on disk is an ordinary one
    // holding the text "alias".
    const FileTree tree = f.treeWithAliases({"Documents", "Documents/alias\xE9", "Documents/gone\xE9"},
                                            {"Documents/alias\xE9"});
    f.aliases = {{"Documents/alias\xE9", {.kind = Kind::broken(), .lastPath = "/data/old.txt"}}};

    const auto rows = f.finder().run(tree, f.home.path(), f.policy());
    ASSERT_EQ(rows.size(), 2u);
    // The path column keeps the raw byte, while the title and the shown line have U+FFFD in its
    // place. Using the decoded form for url, id or the stamp would point at a file that does not
    // exist. The alias is expected before the link, and only the alias shows its last path after
    // an arrow.
    const struct {
        std::string path, title, shown;
    } expected[] = {
        {alias, "alias\uFFFD", f.home / "Documents/alias\uFFFD \u2192 /data/old.txt"},
        {link, "gone\uFFFD", f.home / "Documents/gone\uFFFD"},
    };
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].item.url, expected[k].path);
        EXPECT_EQ(rows[k].item.id, "brokenShortcuts:" + expected[k].path);
        EXPECT_EQ(rows[k].item.title, expected[k].title);
        EXPECT_EQ(rows[k].item.detail, expected[k].shown) << "only the line shown is decoded";
        EXPECT_EQ(rows[k].item.scanStamp, FileStamp::of(expected[k].path));
    }
}

TEST(BrokenShortcutFinder, AliasRowsByKind)
{
    ShortcutFixture f;
    for (const char* name : {"fine", "gone", "trashed", "unknown", "unplugged", "nameless", "Shortcut.LnK", "vanished"})
        f.home.writeFile(std::string("Aliases/") + name, "alias");
    f.home.writeFile("Library/stale", "alias");
    // Parents come before their children, as the tree builder needs. The expected rows below
    // follow this same order.
    const std::vector<std::string> entries = {"Aliases",          "Aliases/fine",     "Aliases/gone",
                                              "Aliases/trashed",  "Aliases/unknown",  "Aliases/unplugged",
                                              "Aliases/nameless", "Aliases/Shortcut.LnK", "Aliases/vanished",
                                              "Library",          "Library/stale"};
    const FileTree tree = f.treeWithAliases(entries, {"Aliases/fine", "Aliases/gone", "Aliases/trashed", "Aliases/unknown",
                                                      "Aliases/unplugged", "Aliases/nameless", "Aliases/Shortcut.LnK",
                                                      "Aliases/vanished", "Library/stale"});
    // Removed only after the tree is built, since building it calls lstat on every entry. The tree
    // now names a file that the disk no longer has, and no row may come of it.
    OrletTest::removeTree(f.home / "Aliases/vanished");
    const std::string trashed = f.home / ".local/share/Trash/files/photo.jpg";
    // "fine" has a last path but no kind, which means it is not broken and gives no row.
    // "Shortcut.LnK", "vanished" and "Library/stale" are all declared broken on purpose: they are
    // missing from the rows because the finder leaves them out, not because of what the table
    // says.
    f.aliases = {
        {"Aliases/fine", {.kind = std::nullopt, .lastPath = "/x"}},
        {"Aliases/gone", {.kind = Kind::broken(), .lastPath = "/data/old.txt"}},
        {"Aliases/trashed", {.kind = Kind::originalInTrash(), .lastPath = trashed}},
        {"Aliases/unknown", {.kind = Kind::cannotTell()}},
        {"Aliases/unplugged", {.kind = Kind::volumeDisconnected("Backup"), .lastPath = "/Volumes/Backup/Photos/a.jpg"}},
        {"Aliases/nameless", {.kind = Kind::volumeDisconnected("that disk")}},
        {"Aliases/Shortcut.LnK", {.kind = Kind::broken()}},
        {"Aliases/vanished", {.kind = Kind::broken()}},
        {"Library/stale", {.kind = Kind::broken()}},
    };
    const auto rows = f.finder().run(tree, f.home.path(), f.policy());
    // A missing reason means the row is not blocked. An original in the Trash only adds a note,
    // while an unknown target or a disconnected disk blocks the row.
    const struct Expected {
        const char* title;
        std::optional<std::string> lastPath, reason, note;
    } expected[] = {
        {"gone", "/data/old.txt", std::nullopt, std::nullopt},
        {"trashed", trashed, std::nullopt, "The original is in the Trash"},
        {"unknown", std::nullopt, "Cannot tell where it pointed", std::nullopt},
        {"unplugged", "/Volumes/Backup/Photos/a.jpg", "On a disk that is not connected: Backup", std::nullopt},
        {"nameless", std::nullopt, "On a disk that is not connected: that disk", std::nullopt},
    };
    // Must be ASSERT, because the loop indexes expected by row number and would run past its end
    // if there were too many rows.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Finder::Row& row = rows[k];
        const Expected& e = expected[k];
        const std::string path = f.home / (std::string("Aliases/") + e.title);
        EXPECT_EQ(row.item.title, e.title);
        EXPECT_EQ(row.item.id, "brokenShortcuts:" + path);
        // The arrow and last path are added only when a last path is known, so "gone" shows its
        // path followed by "/data/old.txt" and "nameless" shows its path alone.
        EXPECT_EQ(row.item.detail, e.lastPath ? path + " \u2192 " + *e.lastPath : path);
        EXPECT_EQ(row.item.blockedReason, e.reason) << e.title;
        EXPECT_EQ(row.item.note, e.note) << e.title;
        EXPECT_FALSE(row.item.preselected);
        EXPECT_EQ(row.lastPath, e.lastPath);
        EXPECT_TRUE(row.modified.has_value());
    }
    // The ".lnk" file and the alias in Library were never resolved.
    EXPECT_EQ(std::count(f.resolved.begin(), f.resolved.end(), "Aliases/Shortcut.LnK"), 0);
    EXPECT_EQ(std::count(f.resolved.begin(), f.resolved.end(), "Library/stale"), 0);
}

TEST(BrokenShortcutFinder, DockAndLoginRowsByWhereTheTargetLies)
{
    ShortcutFixture f;
    const std::string home = f.home.path();
    const Finder::LStat folder{.exists = true}, link{.exists = true, .isSymlink = true};
    // Home's own Applications folder is deliberately not listed, so "Mine.app" is missing along
    // with the folder that would hold it. It must still count as gone and not as unchecked.
    f.statuses = {{"/Applications", folder},          {"/Applications/Here.app", folder},
                  {"/Applications/Link.app", link},   {home.substr(0, home.rfind('/')), folder},
                  {"/Applications/Nested", folder},   {"/Applications/Nested/Deep.app", folder}};
    // Every folder on the way to home is there.
    for (std::string p = home; p.size() > 1; p = p.substr(0, p.rfind('/'))) f.statuses[p] = folder;
    f.statuses[home.substr(0, home.find('/', 1))] = folder;

    const std::string dockText = "Remove it from the Dock: Control-click it, then Options \u2192 Remove from Dock";
    // In the order the Dock rows are expected. A path is reported as gone only under /Applications
    // or home, even when the folder above it is missing too. A link at the path or on the way to
    // it gives "Not checked", as what lies behind it is unknown. "/Applicationsx" shares the
    // leading text of /Applications but is another folder, so a bare prefix comparison would get
    // it wrong. A web address and a bare name fall under the reason for other disks.
    const struct {
        std::string path;
        std::optional<std::string> reason; // nothing: no row
    } cases[] = {
        {"/Applications/Here.app", std::nullopt},
        {"/Applications", std::nullopt},
        {"/Applications/Gone.app", dockText},
        {"/Applications/Missing/Deep.app", dockText},
        {home + "/Applications/Mine.app", dockText},
        {"/Applications/Link.app", "Not checked"},
        {"/Applications/Link.app/Contents", "Not checked"},
        {"/Volumes/External/Tool.app", "Not checked: on another disk"},
        {"/Network/Apps/Tool.app", "Not checked: on another disk"},
        {"/System/Applications/Mail.app", "Not checked: on another disk"},
        {"/Applicationsx/Tool.app", "Not checked: on another disk"},
        {"https://example.com/Applications/x", "Not checked: on another disk"},
        {"Safari", "Not checked: on another disk"},
    };
    // The Dock names every path twice over and two agents start the same program: one row per path.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) f.dock.push_back(c.path);
    // Agents a and d start the same program and must give one row, b lies outside the checked
    // places, and c starts something that exists and gives none.
    f.agents = {{.plistPath = home + "/Library/LaunchAgents/a.plist", .program = "/Applications/Gone.app/Contents/MacOS/gone"},
                {.plistPath = home + "/Library/LaunchAgents/b.plist", .program = "/opt/tool/bin/tool"},
                {.plistPath = home + "/Library/LaunchAgents/c.plist", .program = "/Applications/Here.app"},
                {.plistPath = home + "/Library/LaunchAgents/d.plist", .program = "/Applications/Gone.app/Contents/MacOS/gone"}};

    // Only the advice for the missing login program may change with this flag; the Dock rows and
    // the unchecked one must be the same in both rounds.
    for (const bool sollen : {false, true}) {
        f.sollen = sollen;
        const auto rows = f.finder().run(f.scan(), home, f.policy());
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& row : rows) {
            // The placeholder turns a missing reason into a plain mismatch in the comparison
            // below, where reading an empty optional would not be allowed.
            got.emplace_back(row.item.detail, row.item.blockedReason.value_or("(none)"));
            EXPECT_EQ(row.lastPath, row.item.detail);
            EXPECT_EQ(row.item.url, row.item.detail);
            EXPECT_EQ(row.item.id, "brokenShortcuts:" + row.item.detail);
            EXPECT_EQ(row.item.estimatedBytes, 0u);
            EXPECT_EQ(row.item.scanStamp, FileStamp{}); // none of these paths exist here
            EXPECT_EQ(row.modified, std::nullopt);
            EXPECT_FALSE(row.item.preselected);
        }
        std::vector<std::pair<std::string, std::string>> want;
        for (const auto& c : cases)
            if (c.reason) want.emplace_back(c.path, *c.reason);
        // Login rows follow all Dock rows, in the order of the agents.
        want.emplace_back("/Applications/Gone.app/Contents/MacOS/gone",
                          sollen ? "Open Veltrane Sollen" : "System Settings \u2192 General \u2192 Login Items");
        want.emplace_back("/opt/tool/bin/tool", "Not checked: on another disk");
        EXPECT_EQ(got, want) << "sollen " << sollen;
        // Stops the test before rows[0] is read from an empty list. The first two Dock cases give
        // no row, so "Gone.app" comes first, its extension kept in the title.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].item.title, "Gone.app");
    }
}

TEST(BrokenShortcutFinder, RowsComeAsAliasesLinksDockThenLogin)
{
    // Each of the four sources supplies exactly one row, so the list of titles shows the order of
    // the sources directly.
    ShortcutFixture f;
    f.home.writeFile("Stuff/alias", "a");
    f.home.makeSymlink("Stuff/link", "nowhere");
    const FileTree tree = f.treeWithAliases({"Stuff", "Stuff/alias", "Stuff/link"}, {"Stuff/alias"});
    f.aliases = {{"Stuff/alias", {.kind = Kind::broken()}}};
    f.dock = {"/Applications/Gone.app"};
    // Only the folder is known, so both programs below it answer as absent and are reported.
    f.statuses = {{"/Applications", {.exists = true}}};
    f.agents = {{.plistPath = "/p.plist", .program = "/Applications/gone-agent"}};
    const auto rows = f.finder().run(tree, f.home.path(), f.policy());
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"alias", "link", "Gone.app", "gone-agent"}));
}

TEST(BrokenShortcutFinder, AScanOutsideHomeStillListsDockAndLoginRows)
{
    ShortcutFixture f;
    // The tree is rooted outside home. Its dangling link must give no row, while the Dock and
    // login rows, which do not come from the tree, still appear.
    OrletTest::TempDir elsewhere;
    elsewhere.makeSymlink("dangling", "nowhere");
    f.dock = {"/Applications/Gone.app"};
    f.statuses = {{"/Applications", {.exists = true}}};
    f.agents = {{.plistPath = "/p.plist", .program = "/Applications/gone-agent"}};
    const FileTree tree = TreeScanner::scan(elsewhere.path(), 2, ScanCancellation(), {}).tree;
    EXPECT_EQ(titles(f.finder().run(tree, f.home.path(), f.policy())), (std::vector<std::string>{"Gone.app", "gone-agent"}));
}

TEST(BrokenShortcutFinder, LStatReadsWithoutFollowing)
{
    OrletTest::TempDir dir;
    dir.writeFile("file", "x");
    dir.makeSymlink("dangling", dir / "nowhere");
    EXPECT_EQ(Finder::LStat::read(dir / "file"), (Finder::LStat{.exists = true, .isSymlink = false}));
    // A dangling link exists as an entry of its own; a read that followed it would report nothing
    // there.
    EXPECT_EQ(Finder::LStat::read(dir / "dangling"), (Finder::LStat{.exists = true, .isSymlink = true}));
    EXPECT_EQ(Finder::LStat::read(dir / "nowhere"), Finder::LStat{});
    // Looking below a plain file is an error other than a missing name, and must also read as
    // absent.
    EXPECT_EQ(Finder::LStat::read(dir / "file/below"), Finder::LStat{});
}

TEST(BrokenShortcutFinder, SollenIsFoundInTheProcesssHomeApplications)
{
    OrletTest::TempHome home;
    // The machine running the test may have the app installed for all users, so the first answer
    // is compared with the disk instead of being assumed false. The check comes before the folder
    // is made in the temporary home, which after that must be enough by itself.
    const bool systemWide = Finder::LStat::read("/Applications/Veltrane Sollen.app").exists;
    EXPECT_EQ(Finder::sollenIsInstalled(), systemWide);
    home.makeFolder("Applications/Veltrane Sollen.app/Contents");
    EXPECT_TRUE(Finder::sollenIsInstalled());
}

} // namespace
