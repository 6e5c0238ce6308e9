/*
 * Exercises the code that tells whether what a shortcut points at is gone, and the readers that
 * collect hints from Dock preferences and launch agents. Alias classification runs mostly on
 * callbacks, so volumes and targets can be made up. The other parts read files in temporary
 * folders, with FIFOs, links and damaged property lists among them, and one check borrows a block
 * device from the host. The hint readers answer bad input with an empty result or by passing over
 * the file, so the tests compare whole result lists.
 */
#include "OrletCore/finders/BrokenShortcutFinder.hpp"
#include "OrletCore/finders/DockHints.hpp"
#include "OrletCore/finders/LaunchAgentHints.hpp"
#include "OrletCore/platform/MountedVolumes.hpp"
#include "OrletCore/platform/PathStatus.hpp"
#include "OrletCore/support/PropertyList.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {
using namespace OrletCore;
using Finder = BrokenShortcutFinder;
using Kind = Finder::AliasKind;
using Resolution = Finder::AliasResolution;
using PL = PropertyList;

// A target that exists is fine unless its path lies in a Trash. A missing one counts as broken
// when its volume is mounted, since then the file itself must be gone, and as disconnected when
// the volume has another UUID.
TEST(AliasResolution, ClassifiesWhatTheBookmarkGives)
{
    const std::set<std::string> mounted = {"MOUNTED-UUID"};
    // The path is what gets looked up, but for a missing target lastPath comes from pathValue:
    // with path "/x" and no pathValue, lastPath stays empty. The disk's name is the part after
    // "/Volumes", so "/Volumes/Backup/Photos/a.jpg" gives "Backup", and "that disk" fills in when
    // there is no such part.
    const struct {
        const char* name;
        std::optional<Resolution::Target> target;
        bool exists;
        Resolution expected;
    } cases[] = {
        {"no bookmark", std::nullopt, false, {.kind = Kind::cannotTell()}},
        {"fine", Resolution::Target{.path = "/data/a.txt"}, true, {.kind = std::nullopt, .lastPath = "/data/a.txt"}},
        {"in a Mac Trash", Resolution::Target{.path = "/Users/ann/.Trash/a.txt"}, true,
         {.kind = Kind::originalInTrash(), .lastPath = "/Users/ann/.Trash/a.txt"}},
        {"in the home Trash", Resolution::Target{.path = "/home/ann/.local/share/Trash/files/a.txt"}, true,
         {.kind = Kind::originalInTrash(), .lastPath = "/home/ann/.local/share/Trash/files/a.txt"}},
        {"gone from a mounted volume",
         Resolution::Target{.path = "/data/b.txt", .pathValue = "/data/b.txt", .volumeUuid = "MOUNTED-UUID"}, false,
         {.kind = Kind::broken(), .lastPath = "/data/b.txt"}},
        {"on an unplugged disk",
         Resolution::Target{.path = "/Volumes/Backup/Photos/a.jpg", .pathValue = "/Volumes/Backup/Photos/a.jpg",
                            .volumeUuid = "OTHER"},
         false, {.kind = Kind::volumeDisconnected("Backup"), .lastPath = "/Volumes/Backup/Photos/a.jpg"}},
        {"unplugged, no path", Resolution::Target{.path = "/x", .pathValue = std::nullopt, .volumeUuid = "OTHER"}, false,
         {.kind = Kind::volumeDisconnected("that disk")}},
        {"unplugged, nothing after Volumes", Resolution::Target{.path = "/x", .pathValue = "/Volumes", .volumeUuid = "OTHER"},
         false, {.kind = Kind::volumeDisconnected("that disk"), .lastPath = "/Volumes"}},
        {"no volume UUID", Resolution::Target{.path = "/x", .pathValue = "/x", .volumeUuid = ""}, false,
         {.kind = Kind::cannotTell(), .lastPath = "/x"}},
        {"no resource values", Resolution::Target{.path = "/x"}, false, {.kind = Kind::cannotTell()}},
    };
    for (const auto& c : cases) {
        const Resolution::Operations ops{
            .resolveBookmark = [&](const std::string& alias) {
                EXPECT_EQ(alias, "/home/ann/alias");
                return c.target;
            },
            .exists = [&](const std::string& path) {
                // Reads through c.target, so the case without a bookmark relies on fromBookmark
                // not asking about existence when nothing was resolved.
                EXPECT_EQ(path, c.target->path);
                return c.exists;
            },
            .mountedVolumeUUIDs = [&] { return mounted; },
        };
        EXPECT_EQ(Resolution::fromBookmark("/home/ann/alias", ops), c.expected) << c.name;
    }

    // Linux disks hold no aliases: a file read as one cannot be told.
    OrletTest::TempDir dir;
    EXPECT_EQ(Resolution::fromBookmark(dir.writeFile("plain", "x")), Resolution{.kind = Kind::cannotTell()});
}

TEST(MountedVolumes, DeviceNumbersOfTheMountTable)
{
    // The device is the third field of a line. Lines too short to have one, or with "x:y" in its
    // place, are dropped without spoiling their neighbours, and the last line counts though no
    // newline ends it.
    const std::string text = "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
                             "29 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
                             "bad line\n"
                             "30 29 x:y / /odd rw - tmpfs tmpfs rw\n"
                             "\n"
                             "31 29 8:17 /sub /mnt/usb rw - vfat /dev/sdb1 rw";
    EXPECT_EQ(platform::mountedDeviceNumbers(text), (std::set<std::string>{"0:21", "254:1", "8:17"}));

    OrletTest::TempDir dir;
    // A missing mount table or a missing folder of UUID links gives an empty set, not an error.
    EXPECT_TRUE(platform::mountedVolumeUuids(dir / "no-mountinfo", dir.path()).empty());
    const std::string table = dir.writeFile("mountinfo", text);
    EXPECT_TRUE(platform::mountedVolumeUuids(table, dir / "no-by-uuid").empty());

    // A UUID counts when its link leads to the device of a mount.
    std::optional<std::string> device;
    // If /dev cannot be opened, the iterator starts at its end, the loop does not run and the test
    // goes on to skip.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
        if (entry.is_block_file(error)) {
            device = entry.path().string();
            break;
        }
    // Skips the rest of the test; the checks above have already run.
    if (!device) GTEST_SKIP() << "no block device to point at";
    struct stat info{};
    ASSERT_EQ(::stat(device->c_str(), &info), 0);
    // st_rdev is the device that the node stands for, while st_dev would be the one its folder
    // lives on. Major 254 and minor 1 become "254:1", the form used in the mount table.
    const std::string number = std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
    const std::string byUuid = dir.makeFolder("by-uuid");
    // Three entries, of which one leads to the mounted device. The dangling link and the plain
    // file must be passed over without ending the listing.
    dir.makeSymlink("by-uuid/1234-ABCD", *device);
    dir.makeSymlink("by-uuid/dangling", dir / "nowhere");
    dir.writeFile("by-uuid/not-a-device");
    const std::string mountedHere = dir.writeFile("mounted", "40 1 " + number + " / /media/x rw - vfat " + *device + " rw\n");
    EXPECT_EQ(platform::mountedVolumeUuids(mountedHere, byUuid), std::set<std::string>{"1234-ABCD"});
}

TEST(PathStatus, OnlyAnAbsentTargetCountsAsMissing)
{
    // The first three errors prove that the path leads to nothing. The others only say that the
    // look-up failed, and treating them as missing would report a shortcut as broken while its
    // target may still be there.
    const struct {
        std::errc error;
        bool missing;
    } cases[] = {
        {std::errc::no_such_file_or_directory, true},
        {std::errc::not_a_directory, true},
        {std::errc::too_many_symbolic_link_levels, true},
        {std::errc::permission_denied, false},
        {std::errc::io_error, false},
        {std::errc::filename_too_long, false},
    };
    // The enumerators of std::errc have the values of the errno constants, so the cast yields what
    // a failed system call would have left.
    for (const auto& c : cases) EXPECT_EQ(platform::isMissing(platform::errorFrom(static_cast<int>(c.error))), c.missing);
}

// A Dock preferences file with one entry of every shape.
PL dockPreferences()
{
    const auto tile = [](PL tileData) { return PL::dictionary({{"tile-data", std::move(tileData)}}); };
    const auto fileData = [](PL url) { return PL::dictionary({{"_CFURLString", std::move(url)}, {"_CFURLStringType", PL::integer(15)}}); };
    // Nine entries, of which the empty dictionary, the spacer and the tile with empty data give no
    // name. The other six must come out in this order.
    return PL::dictionary({
        {"persistent-apps",
         PL::array({
             tile(PL::dictionary({{"file-data", fileData("file:///Applications/Safari.app/")}, {"file-label", "Safari"}})),
             PL::dictionary({}),
             tile(PL::dictionary({{"file-label", "Mail"}})),
             tile(PL::dictionary({{"file-data", fileData("file:///Applications/Photo%20Booth.app/")}})),
             PL::dictionary({{"tile-type", "spacer-tile"}}),
             tile(PL::dictionary({{"file-data", fileData(PL::integer(5))}, {"file-label", "Odd"}})),
             tile(PL::dictionary({{"file-data", fileData("file:///bad%zzescape")}, {"file-label", "Escaped"}})),
             tile(PL::dictionary({{"file-data", fileData("https://example.com/Applications/Web.app")}})),
             tile(PL::dictionary({})),
         })},
        {"tilesize", PL::integer(48)},
    });
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are on file before a
    // reader opens it. Writing again replaces the old content.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(DockHints, PersistentAppsInXmlAndBinaryForm)
{
    // persistentAppPaths takes no path, so the test depends on TempHome standing in for the home
    // folder as long as it lives.
    OrletTest::TempHome home;
    const std::string prefs = home / "Library/Preferences/com.apple.dock.plist";
    EXPECT_TRUE(DockHints::persistentAppPaths().empty());
    // The URL wins over the label: Safari has both and gives its path. A file URL loses its
    // trailing "/" and its escapes, so "Photo%20Booth.app/" becomes "Photo Booth.app". The label
    // steps in when the URL is absent, is a number or has a bad escape such as "%zz". A URL of
    // another scheme is kept as written.
    const std::vector<std::string> expected = {"/Applications/Safari.app", "Mail", "/Applications/Photo Booth.app", "Odd",
                                               "Escaped", "https://example.com/Applications/Web.app"};
    for (const PL::Format format : {PL::Format::xml, PL::Format::binary}) {
        writeBytes(prefs, dockPreferences().serialized(format));
        EXPECT_EQ(DockHints::persistentAppPaths(), expected);
    }
    // Any element that is no dictionary spoils the whole list, as does a list that is no array.
    writeBytes(prefs, PL::dictionary({{"persistent-apps", PL::array({PL::dictionary({}), "x"})}}).serialized(PL::Format::xml));
    EXPECT_TRUE(DockHints::persistentAppPaths().empty());
    writeBytes(prefs, PL::dictionary({{"persistent-apps", "x"}}).serialized(PL::Format::binary));
    EXPECT_TRUE(DockHints::persistentAppPaths().empty());
    writeBytes(prefs, "not a property list");
    EXPECT_TRUE(DockHints::persistentAppPaths().empty());
}

TEST(DockHints, AFifoAHugeFileOrALinkInPlaceOfThePreferencesGivesNothingAtOnce)
{
    OrletTest::TempHome home;
    const std::string prefs = home.makeFolder("Library/Preferences") + "/com.apple.dock.plist";
    // Opening a FIFO for reading normally waits for a writer, so a reader that did not guard
    // against this would hang the test.
    ASSERT_EQ(::mkfifo(prefs.c_str(), 0600), 0);
    EXPECT_TRUE(DockHints::persistentAppPaths().empty()); // returns: nobody writes to the FIFO
    // Must go before the next write, because opening the FIFO for writing would wait for a reader.
    std::filesystem::remove(prefs);

    std::string huge = dockPreferences().serialized(PL::Format::xml);
    // The blanks go in right after "<dict>", whose length is 6, where XML allows white space. The
    // list stays valid and its size alone, now above maxFileBytes, is the reason for an empty
    // result.
    huge.insert(huge.find("<dict>") + 6, std::string(PL::maxFileBytes, ' '));
    writeBytes(prefs, huge);
    EXPECT_TRUE(DockHints::persistentAppPaths().empty());
    std::filesystem::remove(prefs);

    // The link's target is a valid list that would give six names, so the empty result shows that
    // the link itself is refused.
    const std::string real = home.writeFile("elsewhere.plist", dockPreferences().serialized(PL::Format::xml));
    home.makeSymlink("Library/Preferences/com.apple.dock.plist", real);
    EXPECT_TRUE(DockHints::persistentAppPaths().empty());
}

TEST(LaunchAgentHints, AgentsWhoseProgramIsMissing)
{
    OrletTest::TempHome home;
    EXPECT_TRUE(LaunchAgentHints::missingPrograms(home.path()).empty());
    const std::string agents = home.makeFolder("Library/LaunchAgents");
    const std::string present = home.writeFile("bin/tool", "#!/bin/sh\n");
    // Writes one property list into the agents folder. The names also fix the order of the hints
    // compared at the end.
    const auto agent = [&](const std::string& name, PL list, PL::Format format = PL::Format::xml) {
        writeBytes(agents + "/" + name, list.serialized(format));
    };
    agent("program.plist", PL::dictionary({{"Label", "a"}, {"Program", "/nonexistent/agent"}}));
    agent("binary.plist", PL::dictionary({{"Program", "/nonexistent/binary"}}), PL::Format::binary);
    // The first argument is the program; "--flag" is not looked up.
    agent("arguments.plist", PL::dictionary({{"ProgramArguments", PL::array({"/nonexistent/args", "--flag"})}}));
    agent("present.plist", PL::dictionary({{"ProgramArguments", PL::array({present, "--flag"})}}));
    // Program takes precedence: it exists, so the missing path in ProgramArguments gives no hint.
    agent("present-program.plist", PL::dictionary({{"Program", present}, {"ProgramArguments", PL::array({"/nonexistent"})}}));
    // A Program that is not text is passed over, and the first argument is used instead.
    agent("not-text.plist", PL::dictionary({{"Program", PL::integer(1)}, {"ProgramArguments", PL::array({"/nonexistent/n"})}}));
    agent("empty-arguments.plist", PL::dictionary({{"ProgramArguments", PL::array({})}}));
    // One element that is not text rules out the whole array, though its first element names a
    // missing program.
    agent("mixed-arguments.plist", PL::dictionary({{"ProgramArguments", PL::array({"/nonexistent/m", PL::integer(2)})}}));
    agent("nothing.plist", PL::dictionary({{"Label", "x"}}));
    agent("array.plist", PL::array({"/nonexistent/array"}));
    // Its content would give a hint; the file name's ending keeps it out.
    agent("agent.txt", PL::dictionary({{"Program", "/nonexistent/txt"}}));
    writeBytes(agents + "/broken.plist", "<plist><dict><key>Program</key>");
    ASSERT_EQ(::mkfifo((agents + "/fifo.plist").c_str(), 0600), 0);

    std::vector<Finder::LoginHint> hints = LaunchAgentHints::missingPrograms(home.path());
    // Sorting by path makes the comparison independent of the order in which the folder is listed.
    std::sort(hints.begin(), hints.end(), [](const auto& a, const auto& b) { return a.plistPath < b.plistPath; });
    // Comparing the full list also proves that the other agents, the broken file and the FIFO add
    // nothing.
    EXPECT_EQ(hints, (std::vector<Finder::LoginHint>{
                         {.plistPath = agents + "/arguments.plist", .program = "/nonexistent/args"},
                         {.plistPath = agents + "/binary.plist", .program = "/nonexistent/binary"},
                         {.plistPath = agents + "/not-text.plist", .program = "/nonexistent/n"},
                         {.plistPath = agents + "/program.plist", .program = "/nonexistent/agent"},
                     }));
}

} // namespace
