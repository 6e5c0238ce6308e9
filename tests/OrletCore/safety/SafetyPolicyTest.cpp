/*
 * Builds real folders, links and mounts in a temporary folder and checks what a SafetyPolicy
 * answers about deleting or restoring paths there. PolicyFixture lays out the places and then
 * makes policies over them; refusalOf turns a decision into a string, so tables can pair a path
 * and an AllowedRoot with one expected answer. A policy records file identities when it is built,
 * so several tests rename, mount or create things only afterwards, to show that protection does
 * not hang on the paths seen at construction.
 */
#include "OrletCore/safety/SafetyPolicy.hpp"

#include "OrletCore/paths/NeverTouch.hpp"
#include "tests/support/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>

namespace OrletCore {
namespace {

using OrletTest::TempDir;

const PathCanonicalizer identityMapping{""};

// A home folder with the places the rules care about, application and system folders beside
// it, and a policy over them. Writability and the restricted flag are answered from sets.
struct PolicyFixture {
    // Must stay the first member: members are initialised in declaration order, and the folders
    // below are made through it.
    TempDir dir;
    std::string home = dir.makeFolder("home");
    std::string apps = dir.makeFolder("Apps");
    std::string sys = dir.makeFolder("sys");
    std::set<std::string> notWritable, restricted;

    // Makes the protected places before policy() can run, because identities are taken from what
    // exists at that point. Library/Keychains is not made, yet ~/Library is still refused for
    // containing it, so that rule works from the path alone.
    PolicyFixture()
    {
        dir.writeFile("home/Documents/a.txt", "a");
        dir.writeFile("home/Documents/changed.txt", "old");
        dir.makeSymlink("home/Documents/link.txt", home + "/Documents/a.txt");
        dir.makeSymlink("home/Documents/pictures-link", home + "/Pictures");
        dir.makeSymlink("home/Documents/tool-link", home + "/Library/Caches/SomeTool");
        dir.makeSymlink("home/Pictures/link.txt", home + "/Documents/a.txt");
        dir.writeFile("home/Pictures/2019/beach.jpg");
        dir.writeFile("home/Documents/My.photoslibrary/db");
        dir.writeFile("home/Documents/locked.txt");
        dir.makeFolder("home/Library/Caches/SomeTool");
        dir.writeFile("home/Library/Preferences/x.plist");
        dir.writeFile("home/Library/Containers/com.apple.mail/x");
        dir.writeFile("home/.ssh/id_ed25519");
        dir.makeFolder("home/.config/chromium");
        dir.writeFile("home/.local/share/Trash/files/old.txt");
        dir.writeFile("sys/x");
        dir.writeFile("outside.txt");
        dir.writeFile("Apps/Tool.txt");
        dir.writeFile("Apps/Utilities/Tool.app/Contents/Info.plist");
        dir.writeFile("Apps/Editor.app/Contents/Info.plist");
        dir.writeFile("Apps/Editor.app/Contents/Agent.app/Contents/Info.plist");
        dir.makeFolder("Apps/Thing.app/Contents");
        dir.writeFile("Apps/Locked.app/Contents/Info.plist");
        notWritable.insert(apps + "/Locked.app");
        restricted.insert(home + "/Documents/locked.txt");
    }

    // Both lambdas capture this, so the fixture must outlive the policies it returns. They look
    // into the sets when called, not when the policy is made.
    SafetyPolicy policy(std::optional<std::string> dataHome = std::nullopt) const
    {
        return SafetyPolicy({.home = home,
                             .applicationFolders = std::vector<std::string>{apps, home + "/Applications"},
                             .systemRoots = {sys, "/usr"},
                             .canonicalizer = identityMapping,
                             .dataHome = dataHome.value_or(home + "/.local/share")},
                            {.isWritable = [this](const std::string& p) { return !notWritable.contains(p); },
                             .isRestricted = [this](const std::string& p) { return restricted.contains(p); }});
    }
};

// Uses EXPECT_TRUE because ASSERT macros need a function returning void. Without a stamp the test
// is marked failed and a default one is returned, so the caller never reads an empty optional.
FileStamp stampOf(const std::string& path)
{
    const auto stamp = FileStamp::of(path);
    EXPECT_TRUE(stamp.has_value()) << path;
    return stamp.value_or(FileStamp{});
}

// Changes only its own copy: a stamp of 3 bytes comes back as 4 while the file stays as it is.
// Passed as the expected stamp, it plays a file that changed after the scan.
FileStamp grown(FileStamp stamp)
{
    stamp.size += 1;
    return stamp;
}

std::string refusalOf(const SafetyDecision& decision)
{
    return decision.refusal() != nullptr ? *decision.refusal() : std::string("allowed");
}

TEST(SafetyPolicy, BuildsItsTablesFromTheHomeFolder)
{
    PolicyFixture f;
    const SafetyPolicy policy = f.policy();
    const auto identity = [](const std::string& path) { return stampOf(path).identity; };

    EXPECT_EQ(policy.homePath(), f.home);
    EXPECT_EQ(policy.applicationFolders(), (std::vector<std::string>{f.apps, f.home + "/Applications"}));
    EXPECT_EQ(policy.systemRoots(), (std::vector<std::string>{f.sys, "/usr"}));
    EXPECT_EQ(policy.neverTouchRoots(), NeverTouch::roots(f.home, f.home + "/.local/share"));
    EXPECT_EQ(policy.volumeDevice(), identity(f.home).device);

    EXPECT_EQ(policy.neverTouchIdentities().at(identity(f.home + "/.ssh")), f.home + "/.ssh");
    EXPECT_EQ(policy.neverTouchIdentities().at(identity(f.home + "/Pictures")), f.home + "/Pictures");
    // A place that does not exist has no identity to record, so ~/Library/Keychains adds nothing
    // to this count although the rules protect it.
    EXPECT_EQ(policy.neverTouchIdentities().size(), 4u); // .ssh, Pictures, the Trash, .config/chromium
    // Folders between the home folder and an existing protected place; the home folder never.
    const auto& above = policy.protectedAncestorIdentities();
    // The key is a folder above a protected place and the value is the place below it, so .local
    // and .local/share both lead to the Trash.
    EXPECT_EQ(above.at(identity(f.home + "/.local")), f.home + "/.local/share/Trash");
    EXPECT_EQ(above.at(identity(f.home + "/.local/share")), f.home + "/.local/share/Trash");
    EXPECT_EQ(above.at(identity(f.home + "/.config")), f.home + "/.config/chromium");
    EXPECT_FALSE(above.contains(identity(f.home)));
    EXPECT_FALSE(above.contains(identity(f.home + "/Library"))); // nothing protected exists below it
}

TEST(SafetyPolicy, DefaultApplicationFoldersFollowTheHomeFolder)
{
    TempDir dir;
    const std::string home = dir.makeFolder("home");
    const SafetyPolicy policy({.home = home, .canonicalizer = identityMapping, .dataHome = home + "/.local/share"});
    EXPECT_EQ(policy.applicationFolders(), (std::vector<std::string>{"/Applications", home + "/Applications"}));
    EXPECT_EQ(policy.systemRoots(), NeverTouch::defaultSystemRoots());
}

// Opens a folder and removes it: the descriptor's /proc link then names a folder that lstat can
// still reach but realpath cannot resolve.
struct DeletedFolder {
    int fd = -1;
    // The folder has to be opened before it is removed, as no path to it is left afterwards. rmdir
    // works only on an empty folder, so pass one with nothing in it.
    explicit DeletedFolder(const std::string& path)
        : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        ::rmdir(path.c_str());
    }
    // Closing the descriptor ends its /proc entry, so the object has to live as long as paths from
    // viaProc() are being checked.
    ~DeletedFolder() { ::close(fd); }
    DeletedFolder(const DeletedFolder&) = delete;
    DeletedFolder& operator=(const DeletedFolder&) = delete;
    // The trailing /. makes lstat step through the link into the folder. Without it lstat would
    // describe the /proc entry itself, which is a symbolic link, and the refusal for links would
    // answer instead.
    std::string viaProc() const { return "/proc/self/fd/" + std::to_string(fd) + "/."; }
};

// Rows broadly follow the order of the checks, and several break more than one rule to pin down
// which answers first. Reordering the checks can therefore fail this test even if the same paths
// are still refused.
TEST(SafetyPolicy, RefusesInTheOrderOfItsChecks)
{
    PolicyFixture f;
    const SafetyPolicy policy = f.policy();
    const std::string h = f.home;
    const DeletedFolder deleted(f.dir.makeFolder("doomed"));
    const std::string otherVolume = "/proc/version";
    const bool procIsOtherVolume = stampOf(otherVolume).identity.device != stampOf(h).identity.device;

    const FileStamp changed = grown(stampOf(h + "/Documents/changed.txt"));
    // The photo lies in protected Pictures and its stamp is off by one byte. The expected answer
    // is the change, so stamps are compared before protected places.
    const FileStamp changedInPictures = grown(stampOf(h + "/Pictures/2019/beach.jpg"));
    const FileStamp folderGrown = grown(stampOf(h + "/Library/Caches/SomeTool"));

    // Protected places reached under another path once the policy exists.
    ASSERT_EQ(std::rename((h + "/.ssh").c_str(), (h + "/Documents/old-ssh").c_str()), 0);
    // A rename keeps device and inode, so identities recorded by the policy above still match. The
    // .ssh folder was recorded as protected itself, .config only as a folder above
    // .config/chromium; hence one is refused as protected and the other as containing protected
    // data.
    ASSERT_EQ(std::rename((h + "/.config").c_str(), (h + "/Documents/old-config").c_str()), 0);

    struct Case {
        std::string path;
        AllowedRoot root;
        std::optional<FileStamp> expected;
        std::string answer; // the refusal, or "allowed"
    };
    const auto home = AllowedRoot::homeItem;
    const auto bundle = AllowedRoot::applicationBundle;
    const auto leftover = AllowedRoot::leftover;
    const std::string link = "Is a symbolic link; links are never followed for deletion";
    const std::string library = "Inside Library: only Caches and Logs can be moved from here";
    // The root decides as much as the path: Library/Preferences/x.plist is refused as a homeItem
    // but allowed as a leftover. A bundle may sit deeper in a plain folder such as Utilities, but
    // not inside another bundle, as Agent.app in Editor.app shows.
    const Case cases[] = {
        {h + "/Documents/gone.txt", home, {}, "Already gone"},
        {h + "/Documents/link.txt", home, {}, link},
        {h + "/Documents/tool-link/", home, {}, link}, // a trailing slash does not follow the link
        {h + "/Pictures/link.txt", home, {}, link},   // before any protection
        {deleted.viaProc(), home, {}, "Could not resolve the real path"},
        {h + "/Documents/changed.txt", home, changed, "Changed since the scan \u2014 scan again"},
        {h + "/Pictures/2019/beach.jpg", home, changedInPictures, "Changed since the scan \u2014 scan again"},
        {otherVolume, home, {}, "On another volume"}, // before every path rule
        {h, home, {}, "Refusing to delete the root or home folder"},
        {f.sys + "/x", home, {}, "Protected: system location " + f.sys},
        {h + "/Pictures/2019", home, {}, "Protected: ~/Pictures"},
        {h + "/Documents/pictures-link/2019", home, {}, "Protected: ~/Pictures"},
        {h + "/.local/share/Trash/files/old.txt", home, {}, "Protected: ~/.local/share/Trash"},
        {h + "/Library", home, {}, "Contains protected data: ~/Library/Keychains"},
        {h + "/Documents/old-ssh", home, {}, "Protected: ~/.ssh"},
        {h + "/Documents/old-ssh/id_ed25519", home, {}, "Protected: ~/.ssh"},
        {h + "/Documents/old-config", home, {}, "Contains protected data: ~/.config/chromium"},
        {h + "/Documents/My.photoslibrary/db", home, {}, "Protected library or backup"},
        {h + "/Library/Containers/com.apple.mail/x", leftover, {}, "Protected: system app data"},
        {h + "/Documents/locked.txt", home, {}, "Protected by the system"},
        {f.dir / "outside.txt", home, {}, "Outside the home folder"},
        {h + "/Documents", home, {}, "Too close to the home folder"},
        {h + "/Library/Caches", home, {}, library},
        {h + "/Library/Preferences/x.plist", home, {}, library},
        {f.apps + "/Tool.txt", bundle, {}, "Not an application bundle"},
        {f.apps + "/Editor.app/Contents/Agent.app", bundle, {}, "Not in an Applications folder"},
        {f.apps + "/Thing.app", bundle, {}, "Not an app bundle (remove it in the file manager)"},
        {f.apps + "/Locked.app", bundle, {}, "Needs admin: remove it in the file manager"},
        {h + "/Documents/a.txt", leftover, {}, "Not in a leftover folder"},
        {h + "/Library/Caches", leftover, {}, "Not in a leftover folder"},
        {h + "/Documents/a.txt", home, stampOf(h + "/Documents/a.txt"), "allowed"},
        {h + "/Library/Caches/SomeTool", home, folderGrown, "allowed"}, // a folder's size is not compared
        {h + "/Library/Preferences/x.plist", leftover, {}, "allowed"},
        {f.apps + "/Utilities/Tool.app", bundle, {}, "allowed"},
        {f.apps + "/Editor.app", bundle, {}, "allowed"},
    };
    for (const Case& c : cases) {
        // Where /proc reports the same device as the home folder, this row could not show the
        // volume check, so it is left out.
        if (c.path == otherVolume && !procIsOtherVolume) continue;
        SCOPED_TRACE(c.path);
        EXPECT_EQ(refusalOf(policy.check(c.path, c.root, c.expected)), c.answer);
    }
}

// Only a link in the last part of the path is refused; one further up is resolved.
// Documents/caches/SomeTool becomes Library/Caches/SomeTool, and the decision carries that real
// path, not the one asked about.
TEST(SafetyPolicy, AllowsTheRealPathWithAFreshStamp)
{
    PolicyFixture f;
    f.dir.makeSymlink("home/Documents/caches", f.home + "/Library/Caches");
    // No expected stamp is passed in, so the one in the decision has to come from the check
    // itself.
    const SafetyDecision decision = f.policy().check(f.home + "/Documents/caches/SomeTool", AllowedRoot::homeItem);
    EXPECT_EQ(decision, SafetyDecision::allowed(f.home + "/Library/Caches/SomeTool",
                                                stampOf(f.home + "/Library/Caches/SomeTool")));
    EXPECT_TRUE(decision.isAllowed());
}

TEST(SafetyPolicy, ShowsTildeOnlyInsideTheHomeFolder)
{
    // A data folder beside the home folder whose name merely starts with the home folder's.
    PolicyFixture f;
    // This path begins with all the characters of the home path, so a plain prefix test would
    // shorten it to ~-data. The full path in the answer shows that the match must end at a path
    // separator.
    const std::string data = f.dir.makeFolder("home-data");
    f.dir.writeFile("home-data/Trash/files/x");
    const SafetyPolicy policy = f.policy(data);
    EXPECT_EQ(refusalOf(policy.check(data + "/Trash/files/x", AllowedRoot::homeItem)), "Protected: " + data + "/Trash");
    EXPECT_EQ(refusalOf(policy.check(f.home + "/.ssh", AllowedRoot::homeItem)), "Protected: ~/.ssh");
}

TEST(SafetyPolicy, ProtectsPlacesMadeLaterUnderAHomeReachedThroughALink)
{
    // The Trash and the journal's folder do not exist yet when the policy is built; they are made
    // by the first move. The home folder is reached through a link.
    TempDir dir;
    const std::string realHome = dir.makeFolder("real-home");
    const std::string home = dir.makeSymlink("home", realHome);
    // Built while real-home is still empty, so there is no Trash yet whose identity could be
    // recorded.
    const SafetyPolicy policy({.home = home,
                               .applicationFolders = std::vector<std::string>{},
                               .systemRoots = {},
                               .canonicalizer = identityMapping,
                               .dataHome = home + "/.local/share"},
                              {.isWritable = [](const std::string&) { return true; },
                               .isRestricted = [](const std::string&) { return false; }});
    dir.writeFile("real-home/.local/share/Trash/files/old.txt");
    dir.writeFile("real-home/.local/share/Veltrane Orlet/journal.jsonl");

    // The path goes in through the link and resolves to real-home, so protection has to recognise
    // that location too, while the answer still shows the place under ~.
    EXPECT_EQ(refusalOf(policy.check(home + "/.local/share/Trash/files/old.txt", AllowedRoot::homeItem)),
              "Protected: ~/.local/share/Trash");
    EXPECT_EQ(refusalOf(policy.check(home + "/.local/share/Veltrane Orlet", AllowedRoot::homeItem)),
              "Protected: ~/.local/share/Veltrane Orlet");
}

// A bind mount shows the same device and inode at a second path without being a link, so resolving
// the path leaves Documents/alias as it is. The match has to come from the identity of .ssh; for
// the key file, from that of the folder holding it.
TEST(SafetyPolicy, ProtectsABindMountedAlias)
{
    PolicyFixture f;
    const SafetyPolicy policy = f.policy();
    const std::string alias = f.dir.makeFolder("home/Documents/alias");
    // Mounting usually needs privileges the test run may lack. Without the mount, alias is an
    // ordinary folder and the expectations below would not hold.
    if (::mount((f.home + "/.ssh").c_str(), alias.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not available here";
    const std::string aliasOfKey = alias + "/id_ed25519";
    // Both answers are taken while the mount is in place and compared after it is detached, so the
    // mount is gone before the fixture is destroyed, whatever the answers were.
    const std::string atAlias = refusalOf(policy.check(alias, AllowedRoot::homeItem));
    const std::string insideAlias = refusalOf(policy.check(aliasOfKey, AllowedRoot::homeItem));
    ::umount2(alias.c_str(), MNT_DETACH);
    EXPECT_EQ(atAlias, "Protected: ~/.ssh");
    EXPECT_EQ(insideAlias, "Protected: ~/.ssh");
}

// A destination need not exist, but its parent folder must: Gone/a.txt fails because Gone is
// missing, while Documents/new.txt is acceptable. No value means no objection.
TEST(SafetyPolicy, ChecksRestoreDestinations)
{
    PolicyFixture f;
    const SafetyPolicy policy = f.policy();
    const std::string h = f.home;
    struct Case {
        std::string path;
        AllowedRoot root;
        std::string answer; // the reason, or "acceptable"
    };
    // Protected places answer before the rules of the root, so Pictures/Tool.app is refused for
    // Pictures and not for lying outside an Applications folder. For a bundle, a wrong folder, a
    // place inside another bundle and a name without .app share one answer.
    const Case cases[] = {
        {h + "/Gone/a.txt", AllowedRoot::homeItem, "The original folder no longer exists or moved"},
        {h + "/Pictures/a.jpg", AllowedRoot::homeItem, "Cannot restore to a protected location (Protected: ~/Pictures)"},
        {h + "/Library", AllowedRoot::homeItem,
         "Cannot restore to a protected location (Contains protected data: ~/Library/Keychains)"},
        {h + "/Documents/pictures-link/a.jpg", AllowedRoot::homeItem,
         "Cannot restore to a protected location (Protected: ~/Pictures)"},
        {"/usr", AllowedRoot::homeItem, "Cannot restore to a protected location (Protected: system location /usr)"},
        {h + "/Pictures/Tool.app", AllowedRoot::applicationBundle,
         "Cannot restore to a protected location (Protected: ~/Pictures)"},
        {h + "/Documents/Tool.app", AllowedRoot::applicationBundle, "Cannot restore there: not an Applications folder"},
        {f.apps + "/Editor.app/Tool.app", AllowedRoot::applicationBundle,
         "Cannot restore there: not an Applications folder"},
        {f.apps + "/Tool", AllowedRoot::applicationBundle, "Cannot restore there: not an Applications folder"},
        {h + "/Documents", AllowedRoot::homeItem, "Cannot restore there: Too close to the home folder"},
        {f.dir / "outside.txt", AllowedRoot::homeItem, "Cannot restore there: Outside the home folder"},
        {h + "/Documents/a.txt", AllowedRoot::leftover, "Cannot restore there: Not in a leftover folder"},
        {h + "/Documents/new.txt", AllowedRoot::homeItem, "acceptable"},
        {h + "/Library/Preferences/com.tool.plist", AllowedRoot::leftover, "acceptable"},
        {f.apps + "/Utilities/New.app", AllowedRoot::applicationBundle, "acceptable"}, // no Info.plist needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(policy.restoreDestinationReason(c.path, c.root).value_or("acceptable"), c.answer);
    }
}

} // namespace
} // namespace OrletCore
