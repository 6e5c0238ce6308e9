/*
 * Checks how installed applications are found and described: path, name, identifier, version,
 * removal status and app groups. A fixture writes application folders to a temporary directory and
 * answers the permission questions from sets, so most results do not depend on the machine. The
 * tests compare a full scan with an expected list, try the live operations on the same bundles,
 * read property lists through symbolic links, and convert status names both ways.
 */
#include "OrletCore/uninstall/AppInventory.hpp"

#include "OrletCore/support/PathComponents.hpp"
#include "tests/support/AppBundles.hpp"
#include "tests/support/FileFlags.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

namespace OrletCore {
namespace {

using OrletTest::TempDir;
using Format = PropertyList::Format;
using Status = InstalledApp::Status;

// Applications folders with one bundle of every kind the inventory tells apart. Writability and
// the restricted flag are answered from sets; every bundle that is not a system one is entitled
// to one group named after its path, so a missing or extra lookup shows.
struct InventoryFixture {
    // Must stay the first member: the two folder paths below are created through it, and members
    // are initialized in declaration order.
    TempDir dir;
    std::string apps = dir.makeFolder("Apps");
    std::string homeApps = dir.makeFolder("home/Applications");
    std::set<std::string> notWritable, restricted;

    InventoryFixture()
    {
        using OrletTest::writeBundle;
        // Has both names, and the display name is the one expected in the list.
        writeBundle(dir, "Apps/Zeta.app",
                    PropertyList::dictionary({{"CFBundleDisplayName", "Zeta Pro"},
                                              {"CFBundleName", "Zeta"},
                                              {"CFBundleIdentifier", "com.example.zeta"},
                                              {"CFBundleShortVersionString", "2.1"}}));
        // The display name is a number here, so the plain bundle name is used instead. The binary
        // format checks that both encodings are read.
        writeBundle(dir, "Apps/Alpha.app",
                    PropertyList::dictionary({{"CFBundleName", "Alpha Tool"},
                                              {"CFBundleIdentifier", "com.example.alpha"},
                                              {"CFBundleDisplayName", PropertyList::integer(3)}}),
                    Format::binary);
        // Has no name entry, so its name comes from the file name. A bundle one folder down is
        // listed, whereas Buried.app, two folders down, is not.
        writeBundle(dir, "Apps/Utilities/Helper.app", PropertyList::dictionary({{"CFBundleIdentifier", "com.example.helper"}}));
        writeBundle(dir, "Apps/Utilities/Deep/Buried.app", OrletTest::bundleInfo("com.example.buried", "Buried"));
        // Absent from the expected list: the extension is matched with its case.
        writeBundle(dir, "Apps/UPPER.APP", OrletTest::bundleInfo("com.example.upper", "Upper"));
        // A property list whose root is an array holds no entries to look up, so the bundle is
        // listed as unsupported under its file name.
        writeBundle(dir, "Apps/List.app", PropertyList::array({"CFBundleIdentifier", "com.example.list"}));
        dir.writeFile("Apps/Plain.app", "not a bundle");
        // A missing identifier alone does not make a bundle unsupported: it stays removable, with
        // no bundle id.
        writeBundle(dir, "Apps/NoId.app", PropertyList::dictionary({{"CFBundleName", "No Id"}}));
        writeBundle(dir, "Apps/Locked.app", OrletTest::bundleInfo("com.example.locked", "Locked"));
        writeBundle(dir, "Apps/InLocked/Tool.app", OrletTest::bundleInfo("com.example.tool", "Tool"));
        writeBundle(dir, "Apps/Frozen.app", OrletTest::bundleInfo("com.example.frozen", "Frozen"));
        dir.makeSymlink("Apps/Linked.app", apps + "/Zeta.app");
        writeBundle(dir, "elsewhere/Hidden.app", OrletTest::bundleInfo("com.example.hidden", "Hidden"));
        // A link to a folder is not searched, so Hidden.app must not appear. A link directly to a
        // bundle, as above, is listed.
        dir.makeSymlink("Apps/FolderLink", dir / "elsewhere");
        writeBundle(dir, "home/Applications/Later.app", OrletTest::bundleInfo("com.example.later", "Later"));
        // One entry is the bundle itself and the other only its parent folder. Either is enough to
        // require an administrator.
        notWritable = {apps + "/Locked.app", apps + "/InLocked"};
        restricted = {apps + "/Frozen.app"};
    }

    // The first two functions keep a pointer to this fixture, so it has to outlive the operations
    // and any scan that uses them.
    AppInventory::Operations operations() const
    {
        return {
            .isWritable = [this](const std::string& p) { return !notWritable.contains(p); },
            .isRestricted = [this](const std::string& p) { return restricted.contains(p); },
            .appGroups = [](const std::string& p) { return std::vector<std::string>{"group:" + p}; },
        };
    }
};

TEST(AppInventory, ListsFoldersInOrderWithEachStatus)
{
    InventoryFixture f;
    // The folder in the middle does not exist. It is skipped without ending the scan, and the
    // folders after it are still read.
    const auto apps = AppInventory::scan({f.apps, f.dir / "missing", f.homeApps}, f.operations());

    struct Expected {
        std::string path;
        std::string name;
        std::optional<std::string> bundleID;
        std::optional<std::string> version;
        Status status;
    };
    const std::string a = f.apps;
    // Sorted by path within each scanned folder, with the folders in the order they were passed.
    // That is why Later.app comes after Zeta.app.
    const std::vector<Expected> expected = {
        {a + "/Alpha.app", "Alpha Tool", "com.example.alpha", {}, Status::removable}, // a display name that is no text
        {a + "/Frozen.app", "Frozen", "com.example.frozen", {}, Status::system},
        {a + "/InLocked/Tool.app", "Tool", "com.example.tool", {}, Status::needsAdmin}, // its folder is not writable
        {a + "/Linked.app", "Zeta Pro", "com.example.zeta", "2.1", Status::system},
        {a + "/List.app", "List", {}, {}, Status::unsupported},
        {a + "/Locked.app", "Locked", "com.example.locked", {}, Status::needsAdmin},
        {a + "/NoId.app", "No Id", {}, {}, Status::removable},
        {a + "/Plain.app", "Plain", {}, {}, Status::unsupported},
        {a + "/Utilities/Helper.app", "Helper", "com.example.helper", {}, Status::removable},
        {a + "/Zeta.app", "Zeta Pro", "com.example.zeta", "2.1", Status::removable},
        {f.homeApps + "/Later.app", "Later", "com.example.later", {}, Status::removable},
    };
    // Stops the test on a mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ(apps.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const auto& e = expected[k];
        SCOPED_TRACE(e.path);
        EXPECT_EQ(apps[k].path, e.path);
        EXPECT_EQ(apps[k].name, e.name);
        EXPECT_EQ(apps[k].bundleID, e.bundleID);
        EXPECT_EQ(apps[k].version, e.version);
        EXPECT_EQ(apps[k].status, e.status);
        // Groups are looked up for every status except system, so even unsupported entries carry
        // theirs.
        const auto groups = e.status == Status::system ? std::vector<std::string>{} : std::vector<std::string>{"group:" + e.path};
        EXPECT_EQ(apps[k].appGroups, groups);
    }
}

TEST(AppInventory, SystemPlacesAndTheLiveOperations)
{
    InventoryFixture f;
    const AppInventory::Operations live = AppInventory::Operations::live();
    // The fixture's sets report this path as writable and unrestricted, so the system status has
    // to come from its location.
    EXPECT_EQ(AppInventory::describe("/System/Applications/Mail.app", f.operations()).status, Status::system);
    EXPECT_EQ(AppInventory::describe("/System/Applications/Mail.app", f.operations()).name, "Mail");
    EXPECT_EQ(AppInventory::appGroups(f.apps + "/Zeta.app"), std::vector<std::string>{});
    EXPECT_TRUE(AppInventory::describe(f.apps + "/Zeta.app", live).appGroups.empty());
    EXPECT_EQ(AppInventory::describe(f.apps + "/Linked.app", live).status, Status::system);

    // The file system's own restricted flag, where it can be set.
    const std::string frozen = f.apps + "/Frozen.app";
    // Establishes the status before the flag is set, so the change to system further down can only
    // come from the flag.
    EXPECT_EQ(AppInventory::describe(frozen, live).status, Status::removable);
    if (!OrletTest::setImmutable(frozen, true)) GTEST_SKIP() << "the immutable attribute cannot be set here";
    // The result is stored and the flag cleared before the check, because an immutable folder
    // cannot be deleted during cleanup.
    const InstalledApp described = AppInventory::describe(frozen, live);
    OrletTest::setImmutable(frozen, false);
    EXPECT_EQ(described.status, Status::system);
}

TEST(AppInventory, AnInfoPlistThatIsALinkIsReadWhenItEndsAtASmallRegularFile)
{
    TempDir dir;
    const std::string list = dir.writeFile("lists/Info.plist", OrletTest::bundleInfo("com.example.linked", "Linked")
                                                                   .serialized(Format::binary));
    // One byte over the limit, the smallest size that must be refused.
    const std::string big = dir.writeFile("lists/big.plist", std::string(PropertyList::maxFileBytes + 1, ' '));
    // Opening a pipe for reading normally waits for a writer, so a reader that did not check the
    // file type first could hang here. /dev/zero is the opposite case: it never ends.
    ASSERT_EQ(::mkfifo((dir / "lists/fifo").c_str(), 0600), 0);
    const struct {
        const char* bundle;
        std::string target;
        std::optional<std::string> bundleID; // nothing: unsupported
    } cases[] = {
        {"Regular", list, "com.example.linked"},
        {"Relative", "../../../lists/Info.plist", "com.example.linked"},
        {"Fifo", dir / "lists/fifo", std::nullopt},
        {"Device", "/dev/zero", std::nullopt},
        {"Oversize", big, std::nullopt},
        {"Dangling", dir / "lists/missing", std::nullopt},
    };
    // Fixed answers, so the status depends only on whether the property list could be read.
    const AppInventory::Operations operations{
        .isWritable = [](const std::string&) { return true; },
        .isRestricted = [](const std::string&) { return false; },
        .appGroups = [](const std::string&) { return std::vector<std::string>{}; },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        const std::string bundle = dir.makeFolder(std::string("Apps/") + c.bundle + ".app/Contents");
        // A relative target is resolved from the folder that holds the link: three steps up from
        // Contents lead through the bundle and Apps to the temporary directory.
        dir.makeSymlink(std::string("Apps/") + c.bundle + ".app/Contents/Info.plist", c.target);
        const InstalledApp app = AppInventory::describe(PathComponents::parent(bundle), operations);
        EXPECT_EQ(app.bundleID, c.bundleID);
        EXPECT_EQ(app.status, c.bundleID ? Status::removable : Status::unsupported);
        // When the list is refused, the name falls back to the bundle's file name without its
        // extension.
        EXPECT_EQ(app.name, c.bundleID ? "Linked" : c.bundle);
    }
}

TEST(AppInventory, StatusRawNames)
{
    // Goes through the table's own cases, so a status added there is covered without changing this
    // test.
    for (const Status status : InstalledApp::statusTable.allCases())
        EXPECT_EQ(InstalledApp::statusFromRawName(InstalledApp::rawName(status)), status);
    EXPECT_EQ(InstalledApp::rawName(Status::needsAdmin), "needsAdmin");
    // The match is exact: neither a capital first letter nor an empty string yields a status.
    EXPECT_EQ(InstalledApp::statusFromRawName("Removable"), std::nullopt);
    EXPECT_EQ(InstalledApp::statusFromRawName(""), std::nullopt);
}

} // namespace
} // namespace OrletCore
