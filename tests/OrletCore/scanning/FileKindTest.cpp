#include "OrletCore/scanning/FileKind.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace {
using namespace OrletCore;
using namespace OrletCore::FileKinds;

TEST(FileKind, RawValuesTitlesAndStoredBytes)
{
    ASSERT_EQ(allCases.size(), 8u);
    EXPECT_EQ(allCases.front(), FileKind::folder);
    EXPECT_EQ(allCases.back(), FileKind::other);
    for (std::size_t i = 0; i < allCases.size(); ++i) EXPECT_EQ(rawValue(allCases[i]), i);
    EXPECT_EQ(title(FileKind::diskImage), "Disk images");
    EXPECT_EQ(title(FileKind::virtualMachine), "Virtual machines");
    EXPECT_EQ(fromRaw(7), FileKind::other);
    EXPECT_EQ(fromRaw(8), std::nullopt);
    EXPECT_EQ(fromStored(8), FileKind::other);
    EXPECT_EQ(fromStored(255), FileKind::other);
}

TEST(FileKind, PathExtension)
{
    struct Case {
        std::string name;
        std::optional<std::string> extension;
    };
    const Case cases[] = {
        {"archive.tar.gz", "gz"},
        {"IMG_0001.MOV", "mov"},
        {".profile", std::nullopt},              // a leading full stop is no extension
        {"..x", "x"},                            // the last full stop is the second character
        {"name.", std::nullopt},
        {"README", std::nullopt},
        {"clip.abcdefghijkl", "abcdefghijkl"},   // twelve characters are allowed
        {"clip.abcdefghijklm", std::nullopt},    // thirteen are not
        {"Photo.J\xC3\x89G", "j\xC3\xA9g"},      // full Unicode lowercasing
        {"x.e\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81",
         "e\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81"}, // one character
        {"\xC3\xA9t\xC3\xA9.mp4", "mp4"},
        {"a.\xCC\x81x", std::nullopt},            // a full stop joined with a combining mark is no full stop
        {"x.\xC4\xB0SO", "i\xCC\x87so"},         // "İ" lowercases to "i" and a combining dot
    };
    for (const auto& c : cases) EXPECT_EQ(pathExtension(c.name), c.extension) << c.name;
}

TEST(FileKind, JsonIsTheRawNumber)
{
    for (const FileKind kind : allCases) {
        EXPECT_EQ(toJson(kind), rawValue(kind));
        EXPECT_EQ(FileKinds::fromJson(toJson(kind)), kind);
    }
    for (const char* text : {"8", "255", "-1", "1.5", "\"video\"", "null", "[]"})
        EXPECT_EQ(FileKinds::fromJson(nlohmann::json::parse(text)), std::nullopt) << text;
}

TEST(FileKind, ClassifyByNameAndFlags)
{
    struct Case {
        const char* name;
        bool isFolder;
        bool package;
        FileKind kind;
    };
    const Case cases[] = {
        {"archive.tar.gz", false, false, FileKind::archive},
        {"IMG_0001.MOV", false, false, FileKind::video},
        {"README", false, false, FileKind::other},
        {".DS_Store", false, false, FileKind::other},
        {"name.", false, false, FileKind::other},
        {"Photos", true, false, FileKind::folder},
        {"clip.abcdefghijkl", false, false, FileKind::other},
        {"Docker.raw", false, false, FileKind::virtualMachine},
        {"Docker.raw", true, false, FileKind::virtualMachine},
        {"docker.raw", false, false, FileKind::other},
        {"Foo.app", true, false, FileKind::folder},
        {"Foo.app", true, true, FileKind::application},
        {"Music.musiclibrary", true, true, FileKind::folder},
        {"Setup.pkg", true, true, FileKind::archive},
        {"Setup.pkg", false, false, FileKind::archive},
        {"Disk.sparsebundle", true, true, FileKind::diskImage},
        {"Linux.utm", true, true, FileKind::virtualMachine},
        {"Report.pages", true, true, FileKind::document},
        {"X.framework", true, true, FileKind::folder},
        {"disk.qcow2", false, false, FileKind::virtualMachine},
        {"notes.TXT", false, false, FileKind::document},
        {"x.ISO", false, false, FileKind::diskImage},
        {"x.\xC4\xB0SO", false, false, FileKind::other}, // "İSO" lowercases to "i̇so", which is no disk image
        {"Old.VMwareVM", false, false, FileKind::virtualMachine}, // eight letters, the longest packed
        {"Backup.SparseImage", false, false, FileKind::diskImage}, // longer ones go the long way
        {"clip.mp", false, false, FileKind::other},                // a prefix of an extension is none
        {"clip.mp4x", false, false, FileKind::other},
        {"\xC3\xA9t\xC3\xA9.MKV", false, false, FileKind::video},    // a name beyond ASCII
        {"clip\r\n.mov", false, false, FileKind::video},            // a line break is one character
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify(c.name, c.isFolder, c.package), c.kind) << c.name << " folder=" << c.isFolder;
}

TEST(FileKind, Packages)
{
    EXPECT_TRUE(isPackage("Foo.APP"));
    EXPECT_TRUE(isPackage("Photos Library.photoslibrary"));
    EXPECT_TRUE(isPackage("Tool.xcodeproj"));
    EXPECT_FALSE(isPackage("Photos"));
    EXPECT_FALSE(isPackage("movie.mov"));
    EXPECT_FALSE(isPackage(".app"));
    // A part of a longer text works like a whole name.
    const std::string path = "/Applications/Safari.app/Contents";
    EXPECT_TRUE(isPackage(std::string_view(path).substr(14, 10)));
}

} // namespace

namespace {

TEST(FileKind, ThirteenCharacterPackageExtensionsStillMakePackages)
{
    // These two package extensions are longer than an extension may be for kinds, yet their
    // folders are packages; their kind stays folder.
    for (const char* name : {"Photos Library.photoslibrary", "Holiday.imovielibrary"}) {
        EXPECT_TRUE(OrletCore::FileKinds::isPackage(name)) << name;
        EXPECT_EQ(OrletCore::FileKinds::classify(name, true, true), OrletCore::FileKind::folder) << name;
    }
    EXPECT_FALSE(OrletCore::FileKinds::isPackage("x.photoslibraryx"));
}

} // namespace
