/*
 * Checks which entries of a user Library and a system Library are attributed to an application
 * that is being uninstalled. A table first pins the score of one entry name in one folder; the
 * later tests run the whole search over real files in a temporary folder. The two levels belong
 * together: an entry goes to an application with an identifier when it scores above zero and no
 * other application scores as high. A change to the scores therefore also shifts what the search
 * tests expect. Each fixture is built afresh, so a test can rename its folders or add links
 * without affecting another.
 */
#include "OrletCore/uninstall/LeftoverMatcher.hpp"

#include "tests/support/AppBundles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace OrletCore {
namespace {

using OrletTest::installedApp;
using OrletTest::TempDir;

const std::string editorID = "com.example.editor"; // 18 characters

// The second default group is also held by the companion application further down, which makes it
// the contested one; the first belongs to the editor alone unless a test adds a rival.
InstalledApp editor(std::vector<std::string> groups = {"group.example.editor", "group.example.shared"})
{
    return installedApp("/Apps/Editor.app", "Editor", editorID, InstalledApp::Status::removable, std::move(groups));
}

TEST(LeftoverMatcher, ScoresNamesByIdentifierDisplayNameAndGroups)
{
    const std::string i = editorID;
    // An exact match is worth 10'000 plus the identifier's length, here 10'000 + 18, and a mere
    // prefix match just the length. A longer identifier thus beats a shorter one at the same
    // level, and an exact match beats a prefix of ordinary length. A group match takes the largest
    // value there is, so a rival can tie with it but not exceed it.
    constexpr std::int64_t exact = 10'018, prefix = 18, top = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::string folder, name;
        std::int64_t score;
    };
    const Case cases[] = {
        {"Preferences", i + ".plist", exact},
        {"Application Support", i, exact},
        {"Saved Application State", i + ".savedState", exact},
        {"Cookies", i + ".binarycookies", exact},
        {"Preferences", i + ".plist.lock", prefix},   // a further extension: only the prefix
        {"Preferences/ByHost", i + ".0A1B2C.plist", prefix},
        {"Caches", i + ".helper", prefix},
        {"Preferences", i + "x.plist", 0},            // no dot after the identifier
        {"Caches", i + "x", 0},
        {"Preferences", "COM.EXAMPLE.EDITOR.plist", 0}, // case-sensitive
        {"Preferences", ".plist", 0},
        {"Application Support", "Editor", 1},
        {"Caches", "Editor", 1},
        {"Logs", "Editor", 1},
        {"Containers", "Editor", 0},                   // the display name counts in three folders only
        {"Application Support", "Editor.plist", 0},
        {"Group Containers", "group.example.editor", top},
        {"Group Containers", "group.example.other", 0},
        {"Group Containers", i, 0},                    // the identifier plays no part there
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeftoverMatcher::score(c.folder, c.name, editor()), c.score) << c.folder << " / " << c.name;

    // Characters, not bytes: "ä" is one character of two bytes.
    const InstalledApp accented = installedApp("/Apps/A.app", "A", "com.\xC3\xA4", InstalledApp::Status::removable);
    // The identifier has 5 characters in 6 bytes, so the score is 10'000 + 5; counting bytes would
    // give 10'006.
    EXPECT_EQ(LeftoverMatcher::score("Preferences", "com.\xC3\xA4.plist", accented), 10'005);
    const InstalledApp nameless = installedApp("/Apps/N.app", "", "com.n", InstalledApp::Status::removable);
    // Caches is one of the folders where the display name counts, and an empty name equals an
    // empty entry name. The score must still be 0, or an application without a name would claim by
    // it.
    EXPECT_EQ(LeftoverMatcher::score("Caches", "", nameless), 0);
}

// A user Library and a system Library with entries of the editor, of a companion whose
// identifier extends the editor's, and of nobody.
struct LibraryFixture {
    // Members are initialized in the order of their declaration: the folders need dir, and the
    // matcher needs both folder paths. Moving one up would use a member before it is constructed.
    TempDir dir;
    std::string home = dir.makeFolder("home");
    std::string system = dir.makeFolder("system");
    LeftoverMatcher matcher{home, system};

    LibraryFixture()
    {
        // The second identifier starts with the first and a dot, so its entries match the editor
        // by prefix (18) and the companion exactly (10'000 + 24).
        const std::string i = editorID, j = editorID + ".agent";
        // Entries that end in /x, /data or /db make the leftover itself a folder. Several are
        // there to be passed over: the name with an x after the identifier, Containers/Editor, the
        // identifier under Group Containers, and the Mail folder.
        for (const std::string& entry : std::vector<std::string>{
                 "Preferences/" + i + ".plist", "Preferences/" + j + ".plist", "Preferences/" + i + "x.plist",
                 "Preferences/ByHost/" + i + ".0A1B2C.plist", "LaunchAgents/" + i + ".plist",
                 "Saved Application State/" + i + ".savedState/data", "Cookies/" + i + ".binarycookies",
                 "Application Support/Editor/db", "Application Support/" + i + "/x", "Containers/Editor/x",
                 "Group Containers/group.example.editor/x", "Group Containers/group.example.shared/x",
                 "Group Containers/" + i + "/x", "Caches/" + j + "/x", "Caches/unrelated/x", "Mail/" + i + "/x"})
            dir.writeFile("home/Library/" + entry);
        for (const std::string& entry : std::vector<std::string>{"LaunchDaemons/" + i + ".plist", "Application Support/" + i + "/x", "PrivilegedHelperTools/" + i,
              "Frameworks/" + i + "/x"})
            dir.writeFile("system/" + entry);
    }

    std::string user(std::string_view relative) const { return home + "/Library/" + std::string(relative); }
};

TEST(LeftoverMatcher, FindsTheApplicationsEntriesInBothLibraries)
{
    LibraryFixture f;
    const InstalledApp companion = installedApp("/Apps/Agent.app", "Agent", editorID + ".agent",
                                                InstalledApp::Status::removable, {"group.example.shared"});
    const InstalledApp noID = installedApp("/Apps/Plain.app", "Plain", std::nullopt, InstalledApp::Status::unsupported);
    const std::string i = editorID;
    // The comparison covers order as well: the user Library by path, with ByHost before the
    // lower-case com, then the system Library. The first flag is true for entries of the system
    // Library, the second for those in LaunchAgents and LaunchDaemons. The shared group is absent
    // because the companion holds it too, and the system's Frameworks entry is not reported.
    const std::vector<Leftover> expected = {
        {f.user("Application Support/Editor"), "Application Support", false, false},
        {f.user("Application Support/" + i), "Application Support", false, false},
        {f.user("Cookies/" + i + ".binarycookies"), "Cookies", false, false},
        {f.user("Group Containers/group.example.editor"), "Group Containers", false, false},
        {f.user("LaunchAgents/" + i + ".plist"), "LaunchAgents", false, true},
        {f.user("Preferences/ByHost/" + i + ".0A1B2C.plist"), "Preferences/ByHost", false, false},
        {f.user("Preferences/" + i + ".plist"), "Preferences", false, false},
        {f.user("Saved Application State/" + i + ".savedState"), "Saved Application State", false, false},
        {f.system + "/Application Support/" + i, "/Library/Application Support", true, false},
        {f.system + "/LaunchDaemons/" + i + ".plist", "/Library/LaunchDaemons", true, true},
        {f.system + "/PrivilegedHelperTools/" + i, "/Library/PrivilegedHelperTools", true, false},
    };
    // The editor itself among the others is passed over; an application without an identifier
    // claims nothing by name.
    EXPECT_EQ(f.matcher.leftovers(editor(), {editor(), companion, noID}), expected);

    // The roles are swapped here. For Caches the companion's 10'024 beats the editor's 18, while
    // the shared group is a tie at the top score and goes to neither.
    const auto companions = f.matcher.leftovers(companion, {editor()});
    EXPECT_EQ(companions, (std::vector<Leftover>{
                              {f.user("Caches/" + i + ".agent"), "Caches", false, false},
                              {f.user("Preferences/" + i + ".agent.plist"), "Preferences", false, false},
                          }))
        << "the companion keeps what it claims exactly and loses the shared group";
}

TEST(LeftoverMatcher, SearchesNoLibraryFolderThatIsALink)
{
    // Each case moves a folder away and leaves a link to it in its place: what lies behind the
    // link is not searched, since a link can point anywhere (a whole disk, the system's temporary
    // folder) and nothing there is the home folder's leftover.
    const char* const linked[] = {
        "home/Library/Saved Application State",
        "home/Library/Preferences", // its ByHost folder with it
        "home/Library",
        "system/LaunchDaemons",
    };
    for (const char* relative : linked) {
        SCOPED_TRACE(relative);
        // A new fixture for each folder is needed because the rename below changes the tree for
        // good.
        LibraryFixture f;
        const std::vector<Leftover> before = f.matcher.leftovers(editor(), {});
        const std::string folder = f.dir / relative;
        std::vector<Leftover> expected;
        // The slash keeps a sibling whose name merely begins with the folder's name from being
        // dropped. For home/Library this removes every user entry and leaves those of the system
        // Library.
        for (const Leftover& leftover : before)
            if (!leftover.path.starts_with(folder + "/")) expected.push_back(leftover);
        // Without this the case could pass emptily: the folder must have held at least one
        // leftover before it was moved.
        ASSERT_LT(expected.size(), before.size());

        // The parent has to exist before the rename, which does not create it. The link then takes
        // the folder's old name, so the same files stay reachable through the old path and just
        // the link can account for their absence.
        f.dir.makeFolder("moved");
        std::filesystem::rename(folder, f.dir / "moved/folder");
        f.dir.makeSymlink(relative, f.dir / "moved/folder");
        EXPECT_EQ(f.matcher.leftovers(editor(), {}), expected);
    }

    // The home folder and the system Library themselves are taken as given.
    LibraryFixture f;
    f.dir.makeSymlink("home link", f.home);
    f.dir.makeSymlink("system link", f.system);
    // Counts are compared instead of entries, since the two matchers are built from different path
    // texts.
    EXPECT_EQ(LeftoverMatcher(f.dir / "home link", f.dir / "system link").leftovers(editor(), {}).size(),
              f.matcher.leftovers(editor(), {}).size());
}

TEST(LeftoverMatcher, LeavesWhatOthersClaimAsStrongly)
{
    LibraryFixture f;
    const auto paths = [](const std::vector<Leftover>& leftovers) {
        std::vector<std::string> result;
        for (const auto& leftover : leftovers) result.push_back(leftover.path);
        return result;
    };
    // The twin differs in nothing but its path, and that is enough to make it a rival; the same
    // editor with its own path was passed over earlier. Every score is then a tie, such as 10'018
    // against 10'018, and a tie leaves the entry alone.
    InstalledApp twin = editor();
    twin.path = "/Other/Editor.app";
    EXPECT_TRUE(f.matcher.leftovers(editor(), {twin}).empty()) << "two copies with one identifier";

    // Both applications score 1 for the entry named Editor, so it is left. For the entry named by
    // the identifier it is 10'018 against 0, and the editor keeps it.
    const InstalledApp sameName = installedApp("/Apps/Editor 2.app", "Editor", "org.other.editor");
    const auto withSameName = paths(f.matcher.leftovers(editor(), {sameName}));
    EXPECT_EQ(std::count(withSameName.begin(), withSameName.end(), f.user("Application Support/Editor")), 0);
    EXPECT_EQ(std::count(withSameName.begin(), withSameName.end(), f.user("Application Support/" + editorID)), 1);

    // A group that another application shares is left, whatever that application's identifier.
    const InstalledApp groupOnly = installedApp("/Apps/G.app", "G", std::nullopt, InstalledApp::Status::unsupported,
                                                {"group.example.editor"});
    const auto withGroupOnly = paths(f.matcher.leftovers(editor(), {groupOnly}));
    EXPECT_EQ(std::count(withGroupOnly.begin(), withGroupOnly.end(), f.user("Group Containers/group.example.editor")), 0);

    // With no identifier, or an empty one, nothing is attributed, even though the display name
    // matches an entry and there is no rival.
    EXPECT_TRUE(f.matcher.leftovers(installedApp("/Apps/X.app", "Editor", std::nullopt), {}).empty());
    EXPECT_TRUE(f.matcher.leftovers(installedApp("/Apps/X.app", "Editor", ""), {}).empty());
    // Folders that do not exist give an empty result, not an exception.
    EXPECT_TRUE(LeftoverMatcher(f.dir / "nowhere", f.dir / "nothing").leftovers(editor(), {}).empty());
}

} // namespace
} // namespace OrletCore
