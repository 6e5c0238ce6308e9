/*
 * Checks the parts of a deletion item that need no scanned tree: the advice that replaces a
 * refusal, the recognition of application bundles, and the JSON form. The first two are tables of
 * paths with their expected answers, and the last compares exact text. Changing a message, a key
 * or the order in which rules are tried shows up here.
 */
#include "OrletCore/deletion/DeletionItem.hpp"

#include "OrletCore/deletion/ManageHint.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/support/Json.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace OrletCore {
namespace {

// explain gets the policy's refusal and either replaces it with more useful advice or hands it
// back unchanged. The order of its rules matters, because one path can match several.
TEST(ManageHint, ReplacesRefusalsWithAdvice)
{
    const std::string home = "/home/ann";
    const std::string refusal = "Protected: ~/Pictures";
    const std::string systemWide = "System-wide: needs an administrator; Pellum does not change it";
    const std::string developer = "Developer caches \u2014 use Veltrane Glimmet";
    struct Case {
        std::string path, answer;
    };
    // Docker.raw is known by its file name, even outside the home folder. "/home/annex" starts
    // with the text "/home/ann", so the home test must compare whole components. The folder
    // /Applications gets the system-wide advice, but a bundle in it keeps its refusal.
    const Case cases[] = {
        {home + "/Library/Application Support/MobileSync/Backup/0001",
         "iPhone/iPad backup \u2014 manage in Finder \u2192 your device \u2192 Manage Backups"},
        {home + "/Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw",
         "Docker disk image \u2014 manage in Docker Desktop \u2192 Settings \u2192 Resources"},
        {"/var/lib/Docker.raw", "Docker disk image \u2014 manage in Docker Desktop \u2192 Settings \u2192 Resources"},
        {home + "/Library/Developer/Xcode", developer},
        {"/Library/Developer/CommandLineTools", developer}, // before the system-wide advice
        {home + "/src/app/DerivedData", developer},
        {"/Library/Caches/x", systemWide},
        {"/home/annex/notes.txt", systemWide}, // not inside the home folder, only a text prefix
        {"/Applications", systemWide},
        {"/Applications/Tool.app", refusal},
        {home, refusal},
        {home + "/Pictures/2019", refusal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ManageHint::explain(c.path, refusal, home), c.answer);
    }
}

TEST(DeletionItem, RecognisesApplicationBundlesByTheirFolder)
{
    OrletTest::TempDir dir;
    const std::string home = dir.makeFolder("home");
    // No application folders are given, so the policy's defaults apply; the cases expect
    // /Applications and the one in the home folder among them.
    const SafetyPolicy policy(
        {.home = home, .systemRoots = {}, .canonicalizer = PathCanonicalizer(""), .dataHome = home + "/.local/share"});
    struct Case {
        std::string path;
        bool bundle;
    };
    // A bundle may lie in an application folder or one folder below it: Utilities/Tool.app passes,
    // Utilities/Deep/Tool.app is one level too deep. The ending is compared with its case, so .APP
    // fails. The test creates none of these bundles; the path alone decides.
    const Case cases[] = {
        {"/Applications/Tool.app", true},
        {"/Applications/Utilities/Tool.app", true},
        {"/Applications/Editor.app/Tool.app", true}, // the policy refuses such nested bundles
        {home + "/Applications/Tool.app", true},
        {"/Applications/Utilities/Deep/Tool.app", false},
        {"/Applications/Tool.APP", false},
        {"/Applications/Tool", false},
        {home + "/Downloads/Tool.app", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DeletionItem::isApplicationBundle(c.path, policy), c.bundle);
    }
}

TEST(DeletionItem, WritesItsFieldsAsJson)
{
    // Device 1, inode 2, size 3 and a time 4 ns before 1970: distinct values expose swapped
    // fields, and the negative time shows that the sign is kept.
    const FileStamp stamp{{1, 2}, 3, FileTime::fromNanos(-4), false};
    DeletionItem item{.id = DeletionItem::identifier(DeletionModule::duplicates, "/home/ann/b.jpg"),
                      .module = DeletionModule::duplicates,
                      .title = "b.jpg",
                      .detail = "/home/ann/b.jpg",
                      .url = "/home/ann/b.jpg",
                      .root = AllowedRoot::homeItem,
                      .scanStamp = stamp,
                      .estimatedBytes = 4096,
                      .keep = KeptCopy{"/home/ann/a.jpg", stamp},
                      .blockedReason = "Already gone",
                      .note = "Frees nothing while other links exist",
                      .preselected = true};
    EXPECT_EQ(item.id, "duplicates:/home/ann/b.jpg");
    // The item is preselected, but the blocking reason wins.
    EXPECT_FALSE(item.isSelectable());

    // The same stamp is used for the item and for its kept copy, so this text appears twice in the
    // expected JSON. Keys come in alphabetical order because nlohmann::json keeps objects sorted
    // by default.
    const std::string stampJson = R"({"identity":{"device":1,"inode":2},"isDirectory":false,"modifiedNanos":-4,"size":3})";
    EXPECT_EQ(Json::writeCompact(item.toJson()),
              R"({"blockedReason":"Already gone","detail":"/home/ann/b.jpg","estimatedBytes":4096,)"
              R"("id":"duplicates:/home/ann/b.jpg","keep":{"path":"/home/ann/a.jpg","stamp":)" + stampJson +
              R"(},"module":"duplicates","note":"Frees nothing while other links exist","preselected":true,)"
              R"("root":"homeItem","scanStamp":)" + stampJson + R"(,"title":"b.jpg","url":"/home/ann/b.jpg"})");

    item.keep.reset();
    item.blockedReason.reset();
    item.note.reset();
    EXPECT_TRUE(item.isSelectable());
    const nlohmann::json bare = item.toJson();
    // Absent values are left out, not written as null. Of the 12 keys above, three go and 9
    // remain.
    for (const char* key : {"keep", "blockedReason", "note"}) EXPECT_FALSE(bare.contains(key)) << key;
    EXPECT_EQ(bare.size(), 9u);
}

} // namespace
} // namespace OrletCore
