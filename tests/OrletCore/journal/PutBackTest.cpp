/*
 * Puts trashed items back in a temporary home folder and checks three things after each attempt:
 * the answer PutBack gives, the files on disk and the entry added to the journal. PutBackFixture
 * really moves items into the home's Trash and journals them; a test then spoils something, or
 * not, and asks PutBack for the item by entry, by id or by session. RecordingRestore stands
 * between PutBack and LiveRestore, so a test can see which moves were tried and can change the
 * disk after PutBack's checks but before the move. Cases that kill the process or need a disk of
 * their own run in a child process, and cases that rest on birth times are skipped where the file
 * system keeps none.
 */
#include "OrletCore/journal/PutBack.hpp"

#include "OrletCore/journal/LiveRestore.hpp"
#include "OrletCore/platform/FileTimes.hpp"
#include "OrletCore/platform/FreedesktopTrash.hpp"
#include "OrletCore/platform/SmallFile.hpp"
#include "OrletCore/platform/Uuid.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace OrletCore {
namespace {

namespace fs = std::filesystem;
using OrletTest::failedInChild;
using OrletTest::TempHome;
using Result = JournalEntry::Result;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Answers "<missing>" when the read gives no value, so one comparison checks both that the file is
// there and what it holds. The limit of 1 << 20 is 1 MiB, far above what the tests write.
std::string contents(const std::string& path)
{
    return platform::readSmallFile(path, 1 << 20).value_or("<missing>");
}

bool exists(const std::string& path)
{
    // lstat does not follow links, so a dangling link counts as existing. With stat, a link left
    // at the original place could pass for a free place.
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0;
}

// Restore operations that record every move and then do it for real, unless told otherwise.
class RecordingRestore final : public RestoreOperations {
public:
    using Perform =
        std::function<std::error_code(const std::string& from, const std::string& to, const FileIdentity& expected)>;

    // The move is const in the interface, which is why the list of moves has to be mutable.
    std::error_code move(const std::string& from, const std::string& to, const FileIdentity& expected) const override
    {
        // Recorded before it is performed, so a move that fails is in the list too. An empty list
        // therefore proves that PutBack stopped before trying.
        moves.emplace_back(from, to);
        return perform ? perform(from, to, expected) : LiveRestore().move(from, to, expected);
    }

    // Empty by default, which means the real move. A test sets it to act in the gap between
    // PutBack's checks and the move, or to return an error without touching the disk.
    Perform perform;
    mutable std::vector<std::pair<std::string, std::string>> moves;
};

// A home folder with its Trash and its journal, items moved into that Trash the way every Linux
// file manager does it (with their info files) and journaled as a trash session journals them,
// with the item's birth time where the file system keeps one.
struct PutBackFixture {
    // Has to stay the first member: the initialisers below use its paths, and members are built in
    // the order they are declared and destroyed in reverse, so the home outlives what was built on
    // it.
    TempHome home;
    std::string documents = home.makeFolder("Documents");
    platform::TrashFolder trash = platform::TrashFolder::ofHome(home.path());
    std::shared_ptr<JournalStore> journal = std::make_shared<JournalStore>(JournalStore::defaultURL());
    // Shared with the PutBack objects made below, so a test can still read the moves, or set what
    // a move does, through the fixture.
    std::shared_ptr<RecordingRestore> restore = std::make_shared<RecordingRestore>();

    // A policy whose probes answer the same for every path: all is writable and nothing is
    // restricted. With no system roots either, a refusal in these tests comes from where a path
    // lies in the home, not from the machine the tests run on.
    SafetyPolicy policy() const
    {
        return SafetyPolicy({.home = home.path(),
                             .applicationFolders = std::vector<std::string>{home / "Applications"},
                             .systemRoots = {},
                             .canonicalizer = PathCanonicalizer(""),
                             .dataHome = home.dataHome()},
                            {.isWritable = [](const std::string&) { return true; },
                             .isRestricted = [](const std::string&) { return false; }});
    }

    // No value leaves the choice of Trash folders to PutBack, while an empty list means that no
    // folder counts as one. The two must not be mixed up: with the empty list even a properly
    // trashed item is refused.
    PutBack putBack(std::optional<std::vector<std::string>> trashFolders = std::nullopt) const
    {
        return PutBack(policy(), journal, restore, std::move(trashFolders));
    }

    // Moves the item at `path` to the Trash and journals it as "trashed" in `session`.
    JournalEntry trashed(const std::string& path, const std::string& session = "S")
    {
        const auto stamp = FileStamp::of(path);
        EXPECT_TRUE(stamp) << path;
        const auto moved = platform::FreedesktopTrash(trash).moveToTrash(path, std::nullopt,
                                                                         std::chrono::system_clock::now());
        EXPECT_TRUE(moved.location) << moved.description;
        // Stamped where the item landed, after the move, since the identity in the entry has to
        // describe the item as the Trash holds it.
        const auto landed = FileStamp::of(moved.location.value_or(""));
        EXPECT_TRUE(landed);
        // The time is cut to whole seconds, so an entry read back from the journal can be compared
        // with this one as a whole. The parent is recorded as the plain parent of the path, which
        // is its real path as long as the test passes a path without links.
        JournalEntry entry{.id = platform::randomUuid(),
                           .sessionID = session,
                           .time = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()),
                           .module = DeletionModule::largeOld,
                           .title = std::string(PathComponents::lastComponent(path)),
                           .originalPath = path,
                           .originalParentRealPath = PathComponents::parent(path),
                           .approvedRealPath = path,
                           .root = AllowedRoot::homeItem,
                           .bytes = 4096,
                           .trashPath = moved.location,
                           .trashedIdentity = JournalEntry::TrashedIdentity::of(*landed, *moved.location),
                           .result = Result::trashed,
                           .note = "a note"};
        // What append returns is an error, so false means that the entry was written.
        EXPECT_FALSE(journal->append(entry));
        return entry;
    }

    JournalEntry trashedFile(std::string_view relative, std::string_view text = "original")
    {
        return trashed(home.writeFile(relative, text));
    }

    // The info file is named after the item's name in the Trash, not its original name, because
    // the two differ when the Trash already held an item of that name.
    std::string infoFileOf(const JournalEntry& entry) const
    {
        return trash.info + "/" + std::string(PathComponents::lastComponent(*entry.trashPath)) + ".trashinfo";
    }
};

// What a put back must have journaled last about `entry`.
void expectLastOutcome(const JournalStore& journal, const JournalEntry& entry, Result result,
                       const std::optional<std::string>& reason)
{
    // Read back from the store rather than from PutBack's answer, so this shows what a later run
    // would find.
    const auto entries = journal.entries();
    // An ASSERT leaves only this helper, not the test that called it; it keeps back() from being
    // called on an empty list.
    ASSERT_FALSE(entries.empty());
    const JournalEntry& last = entries.back();
    EXPECT_EQ(last.result, result);
    // An outcome is a new entry that points at the trashed one by its id. The trashed entry itself
    // stays as it was written.
    EXPECT_EQ(last.refersTo, entry.id);
    EXPECT_EQ(last.reason, reason);
}

// One row of the table of checks. The change runs after the item was trashed and journaled but
// before PutBack is built, and it may alter the disk, the entry in memory or both.
struct CheckCase {
    const char* name;
    // Breaks one check (and, where it can, a later one too, so the order shows) or changes
    // something the checks must not mind.
    std::function<void(PutBackFixture&, JournalEntry&)> change;
    // The exact sentence expected, or no value when the item must go back in spite of the change.
    std::optional<std::string> refusal;
    // Trashes a folder named report.txt instead of a file, so the same paths and expectations
    // serve both kinds.
    bool folder = false;
    std::optional<std::vector<std::string>> trashFolders = std::nullopt;
};

// Each row starts from a fresh home, and the same sentence is expected from the question, from the
// attempt and in the journal. Rows that break two things pin the order of the checks, so moving a
// check in PutBack can fail a row even though every check is still made.
TEST(PutBack, EveryCheckGivesItsSentenceInOrder)
{
    // Used as a change of its own and also as the second, later fault in another row.
    const auto removeOriginalFolder = [](PutBackFixture& f, JournalEntry&) { fs::remove_all(f.documents); };
    const std::vector<CheckCase> cases = {
        {"skipped entry", [](PutBackFixture&, JournalEntry& e) { e.result = Result::skipped; }, "Nothing to put back"},
        {"restored entry", [](PutBackFixture&, JournalEntry& e) { e.result = Result::restored; },
         "Nothing to put back"},
        {"no trash path",
         [](PutBackFixture& f, JournalEntry& e) {
             // The original folder is removed as well, so an entry without a Trash path has to be
             // turned down before its destination is looked at.
             e.trashPath.reset();
             fs::remove_all(f.documents);
         },
         "Nothing to put back"},
        {"no identity", [](PutBackFixture&, JournalEntry& e) { e.trashedIdentity.reset(); }, "Nothing to put back"},
        {"emptied from the Trash",
         [](PutBackFixture& f, JournalEntry& e) {
             // The original place is taken too. The answer must still be that the item is gone,
             // which is checked before the place is.
             fs::remove(*e.trashPath);
             f.home.writeFile("Documents/report.txt", "new");
         },
         "No longer in the Trash (emptied or moved)"},
        {"size changed in the Trash",
         [removeOriginalFolder](PutBackFixture& f, JournalEntry& e) {
             // The new text has 11 bytes where the trashed one had 8, so the recorded size no
             // longer fits. The original folder goes too, which shows that the item is checked
             // before its destination.
             f.home.writeFile(fs::relative(*e.trashPath, f.home.path()).string(), "longer text");
             removeOriginalFolder(f, e);
         },
         "The item in the Trash is a different file"},
        {"another file of the same size",
         [](PutBackFixture& f, JournalEntry& e) {
             // Made while the old one still exists, so it cannot get the old one's inode.
             fs::rename(f.home.writeFile("replacement.txt", "ORIGINAL"), *e.trashPath);
         },
         "The item in the Trash is a different file"},
        {"a file where a folder was", [](PutBackFixture&, JournalEntry& e) { e.trashedIdentity->isDirectory = true; },
         "The item in the Trash is a different file"},
        {"the same file outside the Trash",
         [](PutBackFixture& f, JournalEntry& e) {
             // A hard link has the same device, inode and size as the trashed file, so the
             // identity check passes and only the location can be refused. The place being taken
             // as well shows that the location is checked before the destination.
             const std::string outside = f.home / "outside.txt";
             ASSERT_EQ(::link(e.trashPath->c_str(), outside.c_str()), 0);
             e.trashPath = outside;
             f.home.writeFile("Documents/report.txt", "new");
         },
         "Not in a Trash folder"},
        {"the Trash folder itself",
         [](PutBackFixture& f, JournalEntry& e) {
             // The entry gets the true identity of the Trash's files folder, so it cannot fail as
             // a different file. The item must lie inside that folder; being the folder is not
             // enough.
             const auto folder = *FileStamp::of(f.trash.files);
             e.trashPath = f.trash.files;
             e.trashedIdentity = JournalEntry::TrashedIdentity::of(folder, f.trash.files);
         },
         "Not in a Trash folder"},
        {"no Trash folders", [](PutBackFixture&, JournalEntry&) {}, "Not in a Trash folder", false,
         std::vector<std::string>{}},
        {"a file at the original place",
         [](PutBackFixture& f, JournalEntry&) { f.home.writeFile("Documents/report.txt", "new"); },
         "Something already exists at the original location"},
        {"a dangling link at the original place",
         [](PutBackFixture& f, JournalEntry&) { f.home.makeSymlink("Documents/report.txt", f.home / "gone"); },
         "Something already exists at the original location"},
        {"original folder removed", removeOriginalFolder, "The original folder no longer exists or moved"},
        {"original folder now a link elsewhere",
         [](PutBackFixture& f, JournalEntry&) {
             // The original path still leads to the same folder through the link, so looking
             // whether it exists is not enough. Its real path now ends in Moved and differs from
             // the recorded parent, and that is what refuses it.
             fs::rename(f.documents, f.home / "Moved");
             f.home.makeSymlink("Documents", f.home / "Moved");
         },
         "The original folder no longer exists or moved"},
        {"parent not recorded", [](PutBackFixture&, JournalEntry& e) { e.originalParentRealPath.reset(); },
         "The original folder no longer exists or moved"},
        {"protected destination",
         [](PutBackFixture& f, JournalEntry& e) {
             // The recorded parent is changed together with the path, so the check of the original
             // folder passes and the policy is what refuses.
             e.originalParentRealPath = f.home.makeFolder(".ssh");
             e.originalPath = f.home / ".ssh/report.txt";
         },
         "Cannot restore to a protected location (Protected: ~/.ssh)"},
        {"destination too close to home",
         [](PutBackFixture& f, JournalEntry& e) {
             // The home is recorded as the parent for the same reason: the destination would be a
             // direct child of the home, and that has to reach the policy.
             e.originalParentRealPath = f.home.path();
             e.originalPath = f.home / "report.txt";
         },
         "Cannot restore there: Too close to the home folder"},
        {"file touched in the Trash",
         [](PutBackFixture&, JournalEntry& e) {
             // The first time, of last access, is left alone and the second, of last change, is
             // set to 12345 seconds after the start of 1970. The item must still go back, so the
             // modification time is not part of what identifies it.
             const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, e.trashPath->c_str(), times, 0), 0);
         },
         std::nullopt},
        {"folder grew in the Trash",
         [](PutBackFixture& f, JournalEntry& e) {
             // Two hundred new names make the folder's own size grow. For a folder the size says
             // nothing about which folder it is, so only files may be refused for it.
             for (int i = 0; i < 200; ++i)
                 f.home.writeFile(fs::relative(*e.trashPath, f.home.path()).string() + "/extra-file-" +
                                  std::to_string(i));
             // Without this the row would prove nothing on a file system where the folder's size
             // stays the same.
             ASSERT_NE(FileStamp::of(*e.trashPath)->size, e.trashedIdentity->size) << "the folder's size changed";
         },
         std::nullopt, true},
        {"recorded rule not used", [](PutBackFixture&, JournalEntry& e) { e.root = AllowedRoot::applicationBundle; },
         std::nullopt},
    };

    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        PutBackFixture f;
        // The comma runs the write first: the file inside creates report.txt as a folder, and then
        // that folder is trashed.
        JournalEntry entry = c.folder ? (f.home.writeFile("Documents/report.txt/inside.txt", "x"),
                                         f.trashed(f.documents + "/report.txt"))
                                      : f.trashedFile("Documents/report.txt", "original");
        // An ASSERT that fails inside a change ends only that change, and the row goes on to the
        // expectations below.
        c.change(f, entry);
        const PutBack putBack = f.putBack(c.trashFolders);

        // Asked before the attempt, so the question must leave the item and its place as they
        // were, or the attempt below would answer differently.
        EXPECT_EQ(putBack.reasonNotToRestore(entry), c.refusal);
        const PutBackResult result = putBack.putBack(entry);
        EXPECT_EQ(result.title, entry.title);
        EXPECT_EQ(result.path, entry.originalPath);
        EXPECT_EQ(result.reason, c.refusal);
        EXPECT_EQ(result.restored, !c.refusal);
        if (c.refusal) {
            // A refusal has to come before any move is tried, and it is journaled all the same.
            EXPECT_THAT(f.restore->moves, IsEmpty());
            expectLastOutcome(*f.journal, entry, Result::restoreFailed, c.refusal);
        } else {
            // Exactly one move, from the Trash path straight to the original path, with no stop in
            // between.
            EXPECT_THAT(f.restore->moves, ElementsAre(Pair(*entry.trashPath, entry.originalPath)));
            EXPECT_TRUE(exists(entry.originalPath));
            expectLastOutcome(*f.journal, entry, Result::restored, std::nullopt);
        }
    }
}

TEST(PutBack, RoundTripsRestoreTheItemAndRemoveItsInfoFile)
{
    PutBackFixture f;
    const JournalEntry file = f.trashedFile("Documents/notes.txt", "my notes");
    // A folder with a nested file, to show that a folder goes back with all it holds.
    f.home.writeFile("Documents/Project/src/main.cpp", "int main() {}");
    const JournalEntry folder = f.trashed(f.documents + "/Project");
    ASSERT_TRUE(exists(f.infoFileOf(file)));
    ASSERT_TRUE(exists(f.infoFileOf(folder)));
    // Cut to whole seconds like the entry times. Left whole, a start at 5.7 seconds would be later
    // than an entry written at once with the time 5, and the comparison below would fail.
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());

    const PutBack putBack(f.policy(), f.journal, std::make_shared<LiveRestore>());
    EXPECT_EQ(putBack.putBackEntry(file.id), (PutBackResult{"notes.txt", file.originalPath, true}));
    EXPECT_FALSE(exists(f.infoFileOf(file)));
    EXPECT_TRUE(exists(f.infoFileOf(folder))) << "only the item's own info file goes";
    EXPECT_EQ(putBack.putBackEntry(folder.id), (PutBackResult{"Project", folder.originalPath, true}));

    EXPECT_EQ(contents(file.originalPath), "my notes");
    EXPECT_EQ(contents(folder.originalPath + "/src/main.cpp"), "int main() {}");
    // Both halves of the Trash must be empty: no item and no info file left behind.
    for (const std::string& folderInTrash : {f.trash.files, f.trash.info})
        EXPECT_TRUE(fs::is_empty(folderInTrash)) << folderInTrash;
    EXPECT_THAT(f.journal->restorable(), IsEmpty());
    EXPECT_EQ(putBack.putBackEntry(file.id), std::nullopt) << "once back, an entry is no longer restorable";

    // The outcome entry copies what identifies the item and leaves out what only the move knew.
    const JournalEntry restored = f.journal->entries()[2];
    // The first two entries are the trashed ones, so index 2 is the outcome for the file, written
    // before the folder's.
    EXPECT_NE(restored.id, file.id);
    EXPECT_GE(restored.time, before);
    // Built from the trashed entry and then changed field by field, so comparing the whole entry
    // also catches a field that was lost or changed by mistake. Id and time are taken from the
    // entry itself, as they were checked above.
    JournalEntry expected = file;
    expected.id = restored.id;
    expected.time = restored.time;
    expected.approvedRealPath.reset();
    expected.trashedIdentity.reset();
    expected.note.reset();
    expected.result = Result::restored;
    expected.refersTo = file.id;
    EXPECT_EQ(restored, expected);
}

TEST(PutBack, APlaceTakenJustBeforeTheMoveIsNotOverwritten)
{
    PutBackFixture f;
    const JournalEntry entry = f.trashedFile("Documents/report.txt", "original");
    // Runs once PutBack's checks have passed, when the original place was still free, and fills
    // the place before the real move starts.
    f.restore->perform = [&](const std::string& from, const std::string& to, const FileIdentity& expected) {
        f.home.writeFile("Documents/report.txt", "written meanwhile");
        return LiveRestore().move(from, to, expected);
    };

    const auto result = f.putBack().putBackEntry(entry.id);

    // The move itself has to refuse a taken place. A plain rename would replace the new file
    // without an error, and no check made beforehand can rule that out.
    const std::string reason = "Could not put it back: " + std::make_error_code(std::errc::file_exists).message();
    EXPECT_EQ(result, (PutBackResult{"report.txt", entry.originalPath, false, reason}));
    EXPECT_EQ(contents(entry.originalPath), "written meanwhile");
    EXPECT_EQ(contents(*entry.trashPath), "original");
    // The item is still in the Trash, so its info file must stay; without it a file manager could
    // not tell where the item came from.
    EXPECT_TRUE(exists(f.infoFileOf(entry)));
    expectLastOutcome(*f.journal, entry, Result::restoreFailed, reason);
    EXPECT_EQ(f.journal->restorable(), std::vector{entry}) << "a failed attempt can be repeated";
}

TEST(PutBack, AFolderSwappedForALinkJustBeforeTheMoveRedirectsNothing)
{
    PutBackFixture f;
    const JournalEntry entry = f.trashedFile("Documents/report.txt", "original");
    const std::string elsewhere = f.home.makeFolder(".ssh");
    // After the checks the original folder is renamed and a link to .ssh takes its name. The
    // destination path still resolves, but it would now put the item in a protected folder.
    f.restore->perform = [&](const std::string& from, const std::string& to, const FileIdentity& expected) {
        fs::rename(f.documents, f.home / "Documents-moved");
        fs::create_directory_symlink(elsewhere, f.documents);
        return LiveRestore().move(from, to, expected);
    };

    const auto result = f.putBack().putBackEntry(entry.id);

    // This is ELOOP, the system's error for a link met where none may be followed. It shows that
    // the move refused the link itself and did not just fail to find the folder.
    const std::string reason = "Could not put it back: " + std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
    EXPECT_EQ(result, (PutBackResult{"report.txt", entry.originalPath, false, reason}));
    EXPECT_FALSE(exists(elsewhere + "/report.txt"));
    EXPECT_EQ(contents(*entry.trashPath), "original");
    EXPECT_TRUE(exists(f.infoFileOf(entry)));
}

TEST(PutBack, AnItemSwappedInRightBeforeTheMoveStaysInTheTrash)
{
    PutBackFixture f;
    const JournalEntry entry = f.trashedFile("Documents/report.txt", "original");
    const std::string aside = f.home / "aside.txt";
    f.restore->perform = [&](const std::string& from, const std::string& to, const FileIdentity& expected) {
        // What perform does itself comes before LiveRestore's move begins. The callback given to
        // LiveRestore runs inside that move, so the swap comes later than anything perform could
        // do alone.
        const LiveRestore swapping([&] {
            // The journaled item is set aside rather than deleted, so its inode stays in use and
            // the new file cannot get the same one.
            fs::rename(from, aside);
            f.home.writeFile(".local/share/Trash/files/report.txt", "another program's");
        });
        return swapping.move(from, to, expected);
    };

    const auto result = f.putBack().putBackEntry(entry.id);

    const std::string reason = "Could not put it back: " + std::string(platform::FreedesktopTrash::notTheCheckedItem);
    EXPECT_EQ(result, (PutBackResult{"report.txt", entry.originalPath, false, reason}));
    EXPECT_FALSE(exists(entry.originalPath));
    // Whatever the move did on the way, the other program's item must end up in the Trash under
    // its own name, with nothing at the original place.
    EXPECT_EQ(contents(*entry.trashPath), "another program's");
    EXPECT_TRUE(exists(f.infoFileOf(entry)));
    expectLastOutcome(*f.journal, entry, Result::restoreFailed, reason);
}

// Another program empties the Trash and trashes a new item under the same name, which may get the
// very device and inode of the old one (file systems hand inode numbers out again at once): its
// info file tells it apart, and, within the second of the entry, its birth time.
TEST(PutBack, AnotherToolsItemWithTheSameNameAndIdentityIsADifferentFile)
{
    // Asking for the version is enough to learn whether the program can be run at all.
    if (OrletTest::runProgram({"trash-put", "--version"}).status != 0)
        GTEST_SKIP() << "trash-cli is not available";
    struct Case {
        const char* name;
        const char* from; // where the other tool's item lay
        std::chrono::seconds earlier; // how long before that the journaled move was
        bool byBirthOnly = false;     // only its birth time tells it apart
    };
    // In the first case the info file agrees on the path but not on the time, in the second on the
    // time but not on the path. In the third both can agree, so only the birth time is left to
    // tell the items apart.
    const Case cases[] = {
        {"the same place, a minute later", "Documents/notes.txt", std::chrono::seconds(60)},
        {"another place, at once", "Downloads/notes.txt", std::chrono::seconds(0)},
        {"the same place, within the second", "Documents/notes.txt", std::chrono::seconds(0), true},
    };
    // Collects the cases that could not be tried, so that a missing birth time does not keep the
    // others from running.
    std::string notTried;
    for (const Case& c : cases) {
        PutBackFixture f;
        JournalEntry entry = f.trashedFile("Documents/notes.txt", "mine");
        // Made after the entry was written, by a clock that is not behind (file times lag a tick).
        std::this_thread::sleep_until(entry.time + std::chrono::milliseconds(50));
        const std::string theirs = f.home.writeFile(c.from, "theirs");
        if (c.byBirthOnly && !platform::fileTimes(theirs)->birth) {
            notTried += std::string(" \"") + c.name + "\"";
            continue;
        }
        // Empties the Trash first, so the name notes.txt is free again and the new item lands at
        // the very path the entry records.
        ASSERT_EQ(OrletTest::runProgram({"trash-empty"}).status, 0) << c.name;
        ASSERT_EQ(OrletTest::runProgram({"trash-put", theirs}).status, 0) << c.name;
        // If the other tool had used another folder or name, the refusal below would come from a
        // missing item and prove nothing.
        ASSERT_EQ(contents(*entry.trashPath), "theirs") << c.name;
        // As though the new item had got the old identity.
        const auto stamp = FileStamp::of(*entry.trashPath);
        ASSERT_TRUE(stamp);
        // Takes device, inode, size and kind from the new item and sets no birth time, so the
        // identity check passes and the info file and the times have to decide.
        entry.trashedIdentity = JournalEntry::TrashedIdentity{stamp->identity.device, stamp->identity.inode, stamp->size,
                                                              stamp->isDirectory};
        // Moves the entry back in time instead of waiting a minute for real.
        entry.time -= c.earlier;

        EXPECT_EQ(f.putBack().reasonNotToRestore(entry), std::string(PutBack::differentFile)) << c.name;
        EXPECT_EQ(f.putBack().putBack(entry).restored, false) << c.name;
        EXPECT_FALSE(exists(entry.originalPath)) << c.name;
        EXPECT_TRUE(f.restore->moves.empty()) << c.name;
    }
    // Skips only after the other cases have run, and names those that were left out.
    if (!notTried.empty()) GTEST_SKIP() << "this file system keeps no birth times:" << notTried;
}

// The item in the Trash is known by the birth time it had when it moved, to the nanosecond: one made
// and moved within a second, or born after its entry's time (by a clock that was ahead), goes
// back; another file that took its inode within the same second does not. An entry written before
// birth times were kept knows only its own time, in whole seconds, and refuses an item born in
// or after that second.
TEST(PutBack, TheItemIsKnownByTheBirthTimeItMovedWith)
{
    using namespace std::chrono;
    // Each change gets the real birth time of the trashed item and sets the entry's time relative
    // to it, so a case does not depend on how fast the test runs.
    struct Case {
        const char* name;
        std::function<void(JournalEntry&, system_clock::time_point born)> change;
        std::optional<std::string> refusal;
    };
    // Rounds down to the whole second, as journaled times are: an item born at 100.7 gives 100.
    const auto secondOf = [](system_clock::time_point t) { return floor<seconds>(t); };
    // With a birth at 100.7, the first case journals the time 100 and the second 95. Both lie
    // before the birth, yet the item goes back, because the recorded birth time matches and then
    // outweighs the entry's time.
    const Case cases[] = {
        {"made and moved within one second", [&](JournalEntry& e, auto born) { e.time = secondOf(born); }, std::nullopt},
        {"born after its entry's time", [&](JournalEntry& e, auto born) { e.time = secondOf(born) - seconds(5); },
         std::nullopt},
        {"another file with its inode, born within the same second",
         [&](JournalEntry& e, auto born) {
             // The time would allow the item, but the recorded birth is one nanosecond off, which
             // is enough to make it another file.
             e.time = secondOf(born);
             *e.trashedIdentity->birthNanos += 1;
         },
         std::string(PutBack::differentFile)},
        {"an entry without the birth time, the item born before its second",
         [&](JournalEntry& e, auto born) {
             // A birth at 100.7 gives the entry the time 101. The item was born before that second
             // began, so it can be the one that was moved.
             e.time = secondOf(born) + seconds(1);
             e.trashedIdentity->birthNanos.reset();
         },
         std::nullopt},
        {"an entry without the birth time, the item born within its second",
         [&](JournalEntry& e, auto born) {
             // A birth at 100.7 gives the entry the time 100. Whole seconds cannot tell whether
             // the item was born before or after the move, so it is refused.
             e.time = secondOf(born);
             e.trashedIdentity->birthNanos.reset();
         },
         std::string(PutBack::differentFile)},
    };
    for (const Case& c : cases) {
        PutBackFixture f;
        JournalEntry entry = f.trashedFile("Documents/notes.txt", "mine");
        // Leaves the whole test, not just this case, since the other cases need the birth time as
        // well.
        if (!entry.trashedIdentity->birthNanos) GTEST_SKIP() << "this file system keeps no birth times";
        const auto born = system_clock::time_point(duration_cast<system_clock::duration>(
            nanoseconds(*entry.trashedIdentity->birthNanos)));
        c.change(entry, born);
        // Journaled as changed, and read back from the journal as every put back reads it.
        entry.id = platform::randomUuid();
        // Written under a new id, so the lookup below finds this entry and not the unchanged one
        // the fixture journaled.
        ASSERT_FALSE(f.journal->append(entry));

        const auto result = f.putBack().putBackEntry(entry.id);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->restored, !c.refusal) << c.name;
        EXPECT_EQ(result->reason, c.refusal) << c.name;
        EXPECT_EQ(exists(entry.originalPath), !c.refusal) << c.name;
    }
}

TEST(PutBack, AJournalOrTrashOthersCanChangeIsNotTrusted)
{
    struct Case {
        const char* name;
        // Runs after the item was trashed and journaled, and its answer takes the place of FOLDER
        // in the expected sentence.
        std::function<std::string(PutBackFixture&)> spoil; // answers the folder it names
        const char* problem;
        bool journaled; // the refusal is journaled, as a check's is
    };
    // The first two cases expect no new entry: a journal that others can change is not written to
    // either. In the third the journal is sound, so the refusal is journaled like that of any
    // check.
    const Case cases[] = {
        {"anyone may write the journal's folder",
         [](PutBackFixture& f) {
             // The file's own mode is left alone. Who may write the folder matters by itself,
             // because they could replace the file in it.
             const std::string folder = PathComponents::parent(f.journal->url());
             ::chmod(folder.c_str(), 0777);
             return folder;
         },
         "The journal folder FOLDER can be changed by other users", false},
        {"the group may write the journal",
         [](PutBackFixture& f) {
             ::chmod(f.journal->url().c_str(), 0620);
             return f.journal->url();
         },
         "The journal FOLDER can be changed by other users", false},
        {"the Trash is a link",
         [](PutBackFixture& f) {
             // The item can still be reached through the link, so the refusal has to come from the
             // link and not from a missing item.
             fs::rename(f.trash.base, f.home / "shared");
             fs::create_directory_symlink(f.home / "shared", f.trash.base);
             return f.trash.base;
         },
         "The Trash folder FOLDER is a symbolic link", true},
    };
    for (const Case& c : cases) {
        PutBackFixture f;
        const JournalEntry entry = f.trashedFile("Documents/notes.txt", "mine");
        // Counted before anything is spoiled, to show below whether the refusal was journaled.
        const std::size_t lines = f.journal->entries().size();
        std::string reason = c.problem;
        // The spoiling happens here, as the argument is worked out, so this line has to stay after
        // the item is trashed and before the put back.
        reason.replace(reason.find("FOLDER"), 6, c.spoil(f));
        reason += ", so nothing was put back";

        const auto result = f.putBack().putBack(entry);
        EXPECT_EQ(result, (PutBackResult{"notes.txt", entry.originalPath, false, reason})) << c.name;
        EXPECT_FALSE(exists(entry.originalPath)) << c.name;
        EXPECT_TRUE(f.restore->moves.empty()) << c.name;
        // One more entry where the refusal is journaled, otherwise exactly as many as before.
        EXPECT_EQ(f.journal->entries().size(), lines + (c.journaled ? 1 : 0)) << c.name;
    }
}

TEST(PutBack, AFailedMoveIsJournaledAndTheEntryStaysRestorable)
{
    PutBackFixture f;
    const JournalEntry entry = f.trashedFile("Documents/report.txt");
    // Returns an error without moving anything, as a move between two file systems would.
    f.restore->perform = [](const std::string&, const std::string&, const FileIdentity&) {
        return std::make_error_code(std::errc::cross_device_link);
    };

    const auto result = f.putBack().putBackEntry(entry.id);

    const std::string reason =
        "Could not put it back: " + std::make_error_code(std::errc::cross_device_link).message();
    EXPECT_EQ(result, (PutBackResult{"report.txt", entry.originalPath, false, reason}));
    expectLastOutcome(*f.journal, entry, Result::restoreFailed, reason);
    // Only a successful put back ends an entry's time as restorable; a journaled failure does not.
    EXPECT_EQ(f.journal->restorable(), std::vector{entry});
}

TEST(PutBack, AJournalThatCannotBeWrittenStopsBeforeTheMove)
{
    PutBackFixture f;
    const JournalEntry entry = f.trashedFile("Documents/report.txt");
    // Would be refused even with a good journal, to compare the two reasons below.
    JournalEntry skipped = entry;
    skipped.result = Result::skipped;
    // A plain file where the journal's folder should be: nothing can be created below it, whatever
    // rights the test runs with.
    const std::string blocker = f.home.writeFile("not-a-folder");
    const auto unwritable = std::make_shared<JournalStore>(blocker + "/journal.jsonl");
    const PutBack putBack(f.policy(), unwritable, f.restore);

    EXPECT_EQ(putBack.putBack(entry),
              (PutBackResult{"report.txt", entry.originalPath, false,
                             "Could not write the journal, so nothing was put back"}));
    // The checks are answered first, so the journal's failure does not hide the real reason.
    EXPECT_EQ(putBack.putBack(skipped),
              (PutBackResult{"report.txt", entry.originalPath, false, "Nothing to put back"}))
        << "a refusal keeps its own sentence";
    // The journal has to prove writable before the move. Otherwise the item would go back and the
    // journal would still have it in the Trash.
    EXPECT_THAT(f.restore->moves, IsEmpty());
    EXPECT_EQ(contents(*entry.trashPath), "original");
    EXPECT_EQ(contents(blocker), "") << "nothing was written anywhere";
}

// On a nearly full disk that holds the home, its Trash and its journal: an item goes back while
// the disk has room for its entry, and stays in the Trash once it has not, with a sentence that
// says why. 0 when all is well.
int putBackOnANearlyFullDisk()
{
    // Mounts made after this are seen only by this process, so the small disk does not show up in
    // the rest of the system.
    if (!OrletTest::enterPrivateMounts()) return failedInChild("no private mounts");
    PutBackFixture f;
    // A disk of 1 MiB, mounted over the home. It hides what the fixture made there before, so
    // Documents has to be made again below.
    if (!OrletTest::mountSmallTmpfs(f.home.path(), 1 << 20)) return failedInChild("cannot mount");
    f.home.makeFolder("Documents");
    const JournalEntry first = f.trashedFile("Documents/first.txt");
    const JournalEntry second = f.trashedFile("Documents/second.txt");

    // 16 KiB are left, enough for the outcome entry. The move itself needs next to nothing, as it
    // stays on one disk.
    if (!OrletTest::fillUntilRoomIs(f.home.path(), 16 * 1024)) return failedInChild("cannot fill the disk");
    const PutBackResult back = f.putBack().putBack(first);
    if (!back.restored || back.reason) return failedInChild("not put back with room for its entry: " + back.reason.value_or(""));
    // An entry that is no longer restorable shows that its outcome really reached the journal.
    if (f.journal->restorableEntry(first.id)) return failedInChild("put back without its entry");

    // The room the journal holds past its end is given back, as cutting a file to its own length
    // does, the journal's last block is filled with empty lines and the disk filled up.
    const std::string& journal = f.journal->url();
    if (::truncate(journal.c_str(), static_cast<off_t>(fs::file_size(journal))) != 0) return failedInChild("cannot cut the journal");
    struct stat info{};
    if (::stat(journal.c_str(), &info) != 0) return failedInChild("cannot examine the journal");
    const auto block = static_cast<std::uintmax_t>(info.st_blksize);
    // Pads to the end of the block: with blocks of 4096 bytes and a journal of 1300, that is 2796
    // newlines. The outer remainder turns a full 4096 into 0 when the journal already ends on a
    // block. The stream is a temporary, so it is flushed and closed before the disk is filled.
    std::ofstream(journal, std::ios::app) << std::string((block - fs::file_size(journal) % block) % block, '\n');
    if (!OrletTest::fillUntilRoomIs(f.home.path(), 0)) return failedInChild("cannot fill the disk");
    // Counted after the padding, so the empty lines cannot affect the comparison below.
    const std::size_t entries = f.journal->entries().size();
    const PutBackResult refused = f.putBack().putBack(second);
    // The sentence must name the full disk, not just say that the journal could not be written.
    if (refused.restored || refused.reason != "Could not write the journal because the disk is full, so nothing was put back")
        return failedInChild("put back on a full disk: " + refused.reason.value_or("restored"));
    if (contents(*second.trashPath) != "original" || exists(second.originalPath)) return failedInChild("moved all the same");
    if (f.journal->entries().size() != entries) return failedInChild("journaled all the same");
    ::umount2(f.home.path().c_str(), MNT_DETACH);
    return 0;
}

TEST(PutBackDeathTest, PutsBackWhileTheDiskHasRoomForItsEntry)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    // In this style the child runs the test program anew instead of going on from a fork, which is
    // the sounder choice when threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The function's answer becomes the child's exit code, so 0 passes. _exit ends the child at
    // once, without the clean-up of a normal exit.
    EXPECT_EXIT(::_exit(putBackOnANearlyFullDisk()), ::testing::ExitedWithCode(0), "");
}

TEST(PutBack, AMoveWhoseEntryCannotBeWrittenIsStillReportedAsDone)
{
    PutBackFixture f;
    const JournalEntry entry = f.trashedFile("Documents/report.txt");
    JournalEntry unencodable = entry;
    // The byte 0xFF occurs in no valid UTF-8 text.
    unencodable.title = "report \xFF"; // the journal takes only UTF-8, so its entry cannot be written

    // The one answer here that is both restored and has a reason: the file is back, and the caller
    // still learns that the journal does not know it.
    EXPECT_EQ(f.putBack().putBack(unencodable),
              (PutBackResult{"report \xFF", entry.originalPath, true,
                             "Put back, but the journal could not be written"}));
    EXPECT_EQ(contents(entry.originalPath), "original");

    // The journal still calls it trashed; a later attempt finds it back in its place and says so,
    // where the file system tells it by its birth time, or else finds the Trash empty.
    const std::string answer(entry.trashedIdentity->birthNanos ? PutBack::alreadyBack : PutBack::noLongerInTrash);
    // Asked by the id of the entry the fixture journaled, which has a valid title, so this time
    // the outcome can be written.
    EXPECT_EQ(f.putBack().putBackEntry(entry.id),
              (PutBackResult{"report.txt", entry.originalPath, entry.trashedIdentity->birthNanos.has_value(), answer}));
    if (entry.trashedIdentity->birthNanos) expectLastOutcome(*f.journal, entry, Result::restored, std::nullopt);
    else expectLastOutcome(*f.journal, entry, Result::restoreFailed, answer);
}

// Only the very file that moved, back in its place and gone from the Trash, is taken as put back.
void expectOnlyTheVeryFileBackInPlaceTakenAsPutBack()
{
    // The change runs once the item is back in its place, so it decides whether that file can
    // still be recognised as the one that moved.
    struct Case {
        const char* name;
        std::function<void(PutBackFixture&, JournalEntry&)> change; // after the item went back
        std::string refusal;
    };
    const Case cases[] = {
        {"an entry without the birth time", [](PutBackFixture&, JournalEntry& e) { e.trashedIdentity->birthNanos.reset(); },
         std::string(PutBack::noLongerInTrash)},
        {"another file with its identity", [](PutBackFixture&, JournalEntry& e) { *e.trashedIdentity->birthNanos += 1; },
         std::string(PutBack::noLongerInTrash)},
        {"a file born where it was",
         [](PutBackFixture& f, JournalEntry& e) {
             // Even if the new file gets the old inode and the same size, its birth time is later,
             // so it is not taken for the journaled item.
             fs::remove(e.originalPath);
             f.home.writeFile("Documents/report.txt", "new");
         },
         std::string(PutBack::noLongerInTrash)},
        {"still in the Trash by another link",
         [](PutBackFixture&, JournalEntry& e) { ASSERT_EQ(::link(e.originalPath.c_str(), e.trashPath->c_str()), 0); },
         std::string(PutBack::placeTaken)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutBackFixture f;
        JournalEntry entry = f.trashedFile("Documents/report.txt");
        if (!entry.trashedIdentity->birthNanos) GTEST_SKIP() << "this file system keeps no birth times";
        // A plain rename past PutBack leaves the state of a put back that was cut short: the item
        // in its place, its info file in the Trash and the journal calling it trashed.
        ASSERT_EQ(::rename(entry.trashPath->c_str(), entry.originalPath.c_str()), 0); // its info file stays
        c.change(f, entry);
        // With a second hard link in the Trash the item is found there, so the normal checks go on
        // and meet the taken place. In the other cases the Trash path is empty and the file in
        // place cannot be proved to be the item.
        EXPECT_EQ(f.putBack().putBack(entry), (PutBackResult{"report.txt", entry.originalPath, false, c.refusal}));
        expectLastOutcome(*f.journal, entry, Result::restoreFailed, c.refusal);
        // Not settled as put back, so the info file is not cleaned up either.
        EXPECT_TRUE(exists(f.infoFileOf(entry)));
    }
}

// A put back killed after its move and before its entry, before it removed the item's info file or
// after: the item is back in its place and the journal still has it in the Trash. The next run
// journals it as put back and says so, and removes the info file, which describes nothing; the run
// after offers nothing. Only the very file counts.
TEST(PutBackDeathTest, APutBackCutShortAfterItsMoveIsSettledByTheNextRun)
{
    // A successful move also removes the info file, so a process can end on either side of that
    // step. Both states have to be settled the same way.
    for (const bool infoFileLeft : {true, false}) {
        SCOPED_TRACE(infoFileLeft ? "killed before it removed the info file" : "killed after it removed the info file");
        PutBackFixture f;
        const JournalEntry entry = f.trashedFile("Documents/report.txt");
        if (!entry.trashedIdentity->birthNanos) GTEST_SKIP() << "this file system keeps no birth times";
        f.restore->perform = [&](const std::string& from, const std::string& to, const FileIdentity& expected) {
            // A bare rename moves the item and leaves its info file; LiveRestore's move does both
            // steps. The check after the child has ended confirms which state it left.
            if (infoFileLeft) (void)::rename(from.c_str(), to.c_str());
            else (void)LiveRestore().move(from, to, expected);
            ::_exit(0); // the process ends before its entry
            // Not reached, but without it the function would return nothing and could not be
            // stored as a move operation.
            return std::error_code{};
        };
        // The statement runs in a child process on the same files, so what it moved is still moved
        // for the parent. Exit code 0 can only come from inside the move; if putBack returned, the
        // code would be 1.
        EXPECT_EXIT(
            {
                (void)f.putBack().putBack(entry);
                ::_exit(1);
            },
            ::testing::ExitedWithCode(0), "");
        ASSERT_EQ(contents(entry.originalPath), "original");
        ASSERT_EQ(exists(f.infoFileOf(entry)), infoFileLeft);

        // A new store on the same file stands for a new process, which knows only what was written
        // to disk.
        const auto nextRun = std::make_shared<JournalStore>(f.journal->url());
        // Answers restored although this run moved nothing, because the birth time proves that the
        // file in place is the item.
        EXPECT_EQ(PutBack(f.policy(), nextRun, std::make_shared<LiveRestore>()).putBackEntry(entry.id),
                  (PutBackResult{"report.txt", entry.originalPath, true, std::string(PutBack::alreadyBack)}));
        expectLastOutcome(*nextRun, entry, Result::restored, std::nullopt);
        EXPECT_FALSE(exists(f.infoFileOf(entry))) << "the info file describes nothing";
        EXPECT_EQ(contents(entry.originalPath), "original");

        const auto runAfter = std::make_shared<JournalStore>(f.journal->url());
        EXPECT_THAT(runAfter->restorable(), IsEmpty());
        EXPECT_EQ(PutBack(f.policy(), runAfter, std::make_shared<LiveRestore>()).putBackEntry(entry.id), std::nullopt);
    }
    // Comes after both runs have passed, to show the limits of the same recognition.
    expectOnlyTheVeryFileBackInPlaceTakenAsPutBack();
}

TEST(PutBack, ASessionGoesBackNewestFirst)
{
    PutBackFixture f;
    const JournalEntry first = f.trashedFile("Documents/first.txt");
    // Trashed between the others but in session T, so the put back of S has to pass over it.
    const JournalEntry other = f.trashed(f.home.writeFile("Documents/other.txt"), "T");
    const JournalEntry second = f.trashedFile("Documents/second.txt");
    const JournalEntry earlier = f.trashedFile("Documents/earlier.txt");
    const JournalEntry third = f.trashedFile("Documents/third.txt");
    const PutBack putBack = f.putBack();
    // Put back on its own first, then dropped from the recorded moves, so the list below holds
    // only what the session's put back did.
    ASSERT_TRUE(putBack.putBackEntry(earlier.id)) << "already back: not part of the session's put back";
    f.restore->moves.clear();

    const auto results = putBack.putBackSession("S");

    // Trashed as first, second, third and put back in reverse, so what was moved away last returns
    // first.
    EXPECT_EQ(results, (std::vector<PutBackResult>{{"third.txt", third.originalPath, true},
                                                   {"second.txt", second.originalPath, true},
                                                   {"first.txt", first.originalPath, true}}));
    EXPECT_THAT(f.restore->moves, ElementsAre(Pair(*third.trashPath, third.originalPath),
                                              Pair(*second.trashPath, second.originalPath),
                                              Pair(*first.trashPath, first.originalPath)));
    EXPECT_EQ(f.journal->restorable(), std::vector{other});

    // Counted so that the three empty requests below can be shown to leave the journal as it is.
    const std::size_t written = f.journal->entries().size();
    EXPECT_THAT(putBack.putBackSession("S"), IsEmpty());
    EXPECT_EQ(putBack.putBackEntry(first.id), std::nullopt);
    EXPECT_EQ(putBack.putBackEntry("no such id"), std::nullopt);
    EXPECT_EQ(f.journal->entries().size(), written) << "nothing to do writes nothing";
}

TEST(PutBack, ASessionGoesOnPastARefusal)
{
    PutBackFixture f;
    const JournalEntry first = f.trashedFile("Documents/first.txt");
    const JournalEntry second = f.trashedFile("Documents/second.txt");
    // Takes the place of the newest item, which a session tries first, so the refusal comes before
    // the item that can go back.
    f.home.writeFile("Documents/second.txt", "took its place");

    const auto results = f.putBack().putBackSession("S");

    EXPECT_EQ(results, (std::vector<PutBackResult>{
                           {"second.txt", second.originalPath, false, "Something already exists at the original location"},
                           {"first.txt", first.originalPath, true}}));
    // The refused item stays restorable and can be tried again once its place is free.
    EXPECT_EQ(f.journal->restorable(), std::vector{second});
}

TEST(PutBack, TheRuleForADestinationComesFromWhereItGoes)
{
    PutBackFixture f;
    const std::string apps = f.home.makeFolder("Applications");
    f.home.makeFolder("Applications/Utilities");
    // The parents are real folders, while the destinations in the table do not exist, as before a
    // put back.
    f.home.makeFolder("Library/Caches");
    f.home.makeFolder("Library/Preferences/ByHost");
    // A link from an ordinary folder into Caches, to show that a destination is judged by where
    // its parent really lies and not by how the path is spelled.
    f.home.makeSymlink("Documents/caches-link", f.home / "Library/Caches");
    // An item ending in .app gets the application rule only inside the applications folder, and a
    // name without it gets the home rule even there. The leftover rule holds for direct children
    // of the Library folders made above: com.example.tool in Caches is a leftover, but
    // com.example.tool/deeper falls back to the home rule.
    const struct {
        std::string path;
        AllowedRoot root;
    } cases[] = {
        {apps + "/Tool.app", AllowedRoot::applicationBundle},
        {apps + "/Utilities/Tool.app", AllowedRoot::applicationBundle},
        {apps + "/Tool", AllowedRoot::homeItem},
        {f.documents + "/Tool.app", AllowedRoot::homeItem},
        {f.home / "Library/Caches/com.example.tool", AllowedRoot::leftover},
        {f.home / "Library/Preferences/ByHost/com.example.tool.plist", AllowedRoot::leftover},
        {f.documents + "/caches-link/com.example.tool", AllowedRoot::leftover},
        {f.home / "Library/Caches/com.example.tool/deeper", AllowedRoot::homeItem},
        {f.home / "Library/Missing/com.example.tool", AllowedRoot::homeItem},
    };
    const PutBack putBack = f.putBack();
    for (const auto& c : cases) EXPECT_EQ(putBack.rootForDestination(c.path), c.root) << c.path;
}

} // namespace
} // namespace OrletCore
