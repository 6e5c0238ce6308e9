/*
 * Runs sessions of the Trasher against a fixture whose Trash, clock, measurements and in-use
 * reports are set by path, and compares the report, the journal and the disk afterwards. A table
 * of cases fixes the order of the checks; the later tests take one rule each, such as cancelling,
 * entry contents, snapshot sharing or names that are not UTF-8. A test prepares files and
 * overrides first, since an item is stamped when it is built and the session judges the disk
 * against that stamp. Most overrides replace the move itself, to fail it, misreport its landing
 * place or change something midway.
 */
#include "OrletCore/deletion/Trasher.hpp"

#include "OrletCore/platform/FileTimes.hpp"
#include "OrletCore/support/Text.hpp"
#include "tests/OrletCore/deletion/TrasherFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace OrletCore {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using OrletTest::FakeTrash;
using Fixture = OrletTest::TrasherFixture;
using Result = JournalEntry::Result;
using testing::ElementsAre;
using testing::IsEmpty;

using OrletTest::pathsOf;

// Each case puts its item before a plain second one, so the second item's fate tells a skip, after
// which the session goes on, from a stop, which ends it.
TEST(Trasher, SkipsAndStopsInTheOrderOfItsChecks)
{
    enum class Outcome { moved, skipped, stopped };
    // The loop below derives what it expects from these fields alone, so a new case needs no
    // assertions of its own unless its item ends up somewhere new.
    struct Case {
        std::string name;
        // Prepares the fixture and returns the item under test.
        std::function<DeletionItem(Fixture&)> make;
        Outcome outcome;
        std::string reason; // the skipped entry's reason (for a stop too)
        // Places the check in the order: false means the item was refused before the measurement,
        // as blocked items and changed kept copies are.
        bool measured;      // whether the fresh measurement was taken
        // False for the two journal failures, where no entry can be written; a mismatch stops the
        // session too but still leaves one.
        bool journaled;     // whether the item left a journal entry
    };
    const Case cases[] = {
        {"blocked",
         [](Fixture& f) {
             auto item = f.item(f.file("a"));
             // The item's own reason reaches the report and the journal word for word.
             item.blockedReason = "Changed since the scan \u2014 scan again";
             return item;
         },
         Outcome::skipped, "Changed since the scan \u2014 scan again", false, true},
        {"kept copy gone",
         [](Fixture& f) {
             auto item = f.item(f.file("a"));
             const std::string kept = f.file("kept");
             // The stamp has to be taken while the file still exists, as there would be nothing to
             // dereference after the removal.
             item.keep = KeptCopy{kept, *FileStamp::of(kept)};
             fs::remove(kept);
             return item;
         },
         Outcome::skipped, std::string(Trasher::keptCopyChanged), false, true},
        {"kept copy changed",
         [](Fixture& f) {
             auto item = f.item(f.file("a"));
             const std::string kept = f.file("kept");
             item.keep = KeptCopy{kept, *FileStamp::of(kept)};
             std::ofstream(kept, std::ios::app) << "more";
             return item;
         },
         Outcome::skipped, std::string(Trasher::keptCopyChanged), false, true},
        {"kept copy edited in place, its time set back",
         [](Fixture& f) {
             auto item = f.item(f.file("a"));
             const std::string kept = f.file("kept", "data");
             const FileStamp confirmed = *FileStamp::of(kept);
             item.keep = KeptCopy{kept, confirmed};
             // A clock that ticks coarsely would give the edit the same change time at once.
             std::this_thread::sleep_for(20ms);
             // Opening for both reading and writing keeps the old contents, so four bytes replace
             // four. The stream closes at the end of this statement, which gets the write done
             // before the time is set back; a later write would leave a new time.
             std::fstream(kept, std::ios::in | std::ios::out) << "DATA"; // same length
             // UTIME_OMIT leaves the access time alone and the second value restores the confirmed
             // modification time. The system sets the change time itself on both the write and
             // this call, so that is the trace by which the edit can still be noticed.
             const timespec times[2] = {{0, UTIME_OMIT}, {confirmed.modified.seconds, confirmed.modified.nanoseconds}};
             EXPECT_EQ(::utimensat(AT_FDCWD, kept.c_str(), times, 0), 0);
             EXPECT_TRUE(FileStamp::of(kept)->isUnchanged(confirmed)) << "size and time as confirmed";
             return item;
         },
         Outcome::skipped, std::string(Trasher::keptCopyChanged), false, true},
        {"kept copy is the item itself under another name",
         [](Fixture& f) {
             const std::string path = f.file("a");
             const std::string kept = f.home / "Documents/same";
             // The link is made before the item and the kept copy are stamped, so neither stamp is
             // out of date. What is left to refuse is that both names lead to the same file, which
             // makes the kept name no second copy.
             fs::create_hard_link(path, kept);
             auto item = f.item(path);
             item.keep = KeptCopy{kept, *FileStamp::of(kept)};
             return item;
         },
         Outcome::skipped, std::string(Trasher::keptCopyChanged), false, true},
        {"kept folder whose size alone changed",
         [](Fixture& f) {
             auto item = f.item(f.file("a"));
             const std::string kept = f.home.makeFolder("Documents/kept");
             FileStamp stamp = *FileStamp::of(kept);
             // A folder's own size may differ from the confirmed one without counting as a change,
             // so a stamp that is one byte off still lets the item move.
             stamp.size += 1;
             item.keep = KeptCopy{kept, stamp};
             return item;
         },
         Outcome::moved, "", true, true},
        {"protected data inside",
         [](Fixture& f) {
             const std::string folder = f.home.makeFolder("Documents/keys");
             // The values are the bytes, the number of entries that could not be read, the name of
             // protected data found inside, and whether the folder is empty.
             f.measurements[folder] = {100, 0, "login.keychain-db", false};
             return f.item(folder);
         },
         Outcome::skipped, "Contains protected data: login.keychain-db", true, true},
        {"empty folder no longer empty",
         [](Fixture& f) {
             const std::string folder = f.home.makeFolder("Documents/empty");
             // The last value, false, is what refuses this folder; it matters here because the
             // item comes from the empty folders module, while the map module's folder further
             // down moves without that check.
             f.measurements[folder] = {4096, 0, std::nullopt, false};
             return f.item(folder, DeletionModule::emptyFolders);
         },
         Outcome::skipped, std::string(Trasher::noLongerEmpty), true, true},
        {"empty folder with an unreadable entry",
         [](Fixture& f) {
             const std::string folder = f.home.makeFolder("Documents/empty");
             // Measured as empty, but with one entry unread. Emptiness cannot be shown then, so
             // the folder is refused with the same reason as one that has filled up.
             f.measurements[folder] = {4096, 1, std::nullopt, true};
             return f.item(folder, DeletionModule::emptyFolders);
         },
         Outcome::skipped, std::string(Trasher::noLongerEmpty), true, true},
        {"empty folder still empty",
         [](Fixture& f) {
             const std::string folder = f.home.makeFolder("Documents/empty");
             f.measurements[folder] = {4096, 0, std::nullopt, true};
             return f.item(folder, DeletionModule::emptyFolders);
         },
         Outcome::moved, "", true, true},
        {"a full folder of another module is not re-checked for emptiness",
         [](Fixture& f) { return f.item(f.home.makeFolder("Documents/full"), DeletionModule::map); }, Outcome::moved,
         "", true, true},
        {"policy refusal",
         [](Fixture& f) {
             auto item = f.item(f.file("a"));
             // The file goes after its item was built. The refusal comes from the policy, which is
             // asked after the measurement, so the case expects a measurement even for a path that
             // no longer exists.
             fs::remove(item.url);
             return item;
         },
         Outcome::skipped, "Already gone", true, true},
        {"in use",
         [](Fixture& f) {
             const std::string path = f.file("busy");
             // One process holds the file and 7 could not be checked; the reason names the holder
             // and leaves the count out.
             f.uses[path] = InUseReport{{{42, "editor"}}, 7};
             return f.item(path);
         },
         Outcome::skipped, "In use by editor (pid 42)", true, true},
        {"journal write test fails",
         [](Fixture& f) {
             // Broken before the session starts, so the write test ahead of the move finds it and
             // the file stays in place. That the measurement was taken shows that the write test
             // comes after it.
             f.breakJournal();
             return f.item(f.file("a"));
         },
         Outcome::stopped, std::string(Trasher::journalUnwritable), true, false},
        {"move fails",
         [](Fixture& f) {
             const std::string path = f.file("a");
             // Replaces the move for this path only. The fake leaves the file alone, and the error
             // text it returns appears in the reason after the Trasher's own prefix.
             f.fakeTrash->bodies[path] = [](const std::string&, const FileIdentity&) {
                 return TrashMove::failed("Device or resource busy");
             };
             return f.item(path);
         },
         Outcome::skipped, "Could not move to the Trash: Device or resource busy", true, true},
        {"another item at the reported location",
         [](Fixture& f) {
             const std::string path = f.file("a");
             const std::string decoy = f.home.writeFile(".local/share/Trash/files/decoy", "data");
             // The file really goes to the Trash, but the location given back holds another file.
             // The identity there is not the approved one, so the session stops rather than record
             // the decoy as the moved item.
             f.fakeTrash->bodies[path] = [&f, decoy](const std::string& p, const FileIdentity&) {
                 f.fakeTrash->rename(p);
                 return TrashMove::movedTo(decoy);
             };
             return f.item(path);
         },
         Outcome::stopped, std::string(Trasher::mismatch), true, true},
        {"journal entry fails after the move",
         [](Fixture& f) {
             const std::string path = f.file("a");
             // The write test has passed by the time this runs, so the journal fails between the
             // move and its entry. The item then counts as moved and also gets a notice in the
             // skipped list.
             f.fakeTrash->bodies[path] = [&f](const std::string& p, const FileIdentity&) {
                 f.breakJournal();
                 return f.fakeTrash->rename(p);
             };
             return f.item(path);
         },
         Outcome::stopped, std::string(Trasher::movedButNotJournaled), true, false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const DeletionItem item = c.make(f);
        const std::string next = f.file("next");
        const DeletionReport report = f.run({item, f.item(next)});

        // Only the first measurement is compared, because the next item is measured too when the
        // session goes on. For the blocked case the list holds just the next item, so its front is
        // not the item under test.
        EXPECT_EQ(!f.measured.empty() && f.measured.front() == item.url, c.measured);
        const bool stopped = c.outcome == Outcome::stopped;
        EXPECT_EQ(report.journalFailed, c.reason == Trasher::journalUnwritable || c.reason == Trasher::movedButNotJournaled);
        EXPECT_EQ(report.stoppedForMismatch, c.reason == Trasher::mismatch);
        EXPECT_FALSE(report.cancelled);

        std::vector<std::string> expectedMoved;
        // A moved item whose entry failed is still reported as moved, though its case is a stop.
        if (c.outcome == Outcome::moved || c.reason == Trasher::movedButNotJournaled) expectedMoved.push_back(item.url);
        if (!stopped) expectedMoved.push_back(next);
        EXPECT_EQ(pathsOf(report.moved), expectedMoved);

        if (c.outcome == Outcome::moved) {
            EXPECT_THAT(report.skipped, IsEmpty());
        } else {
            // One notice in both outcomes: after a skip the next item moves, and after a stop it
            // is not listed as skipped.
            ASSERT_EQ(report.skipped.size(), 1u);
            EXPECT_EQ(report.skipped[0].reason, c.reason);
            EXPECT_EQ(report.skipped[0].title, item.title);
            // The notice of a moved item without its entry names where the item lies now.
            EXPECT_EQ(report.skipped[0].path, c.reason == Trasher::movedButNotJournaled
                                                  ? f.home.dataHome() + "/Trash/files/1 a"
                                                  : item.url);
        }

        // A stop leaves the next item where it was and unrecorded; a skip leaves the item itself.
        EXPECT_EQ(fs::exists(next), stopped);
        // Three refused cases still leave the original path empty: the fake moved the file in two
        // of them, and the case itself removed it in the third.
        const bool leftInPlace = c.outcome != Outcome::moved && c.reason != Trasher::mismatch &&
                                 c.reason != Trasher::movedButNotJournaled && c.reason != "Already gone";
        EXPECT_EQ(fs::exists(item.url), leftInPlace);

        const auto entries = f.entries();
        std::vector<std::string> journaled;
        for (const auto& e : entries) journaled.push_back(e.originalPath);
        std::vector<std::string> expectedJournaled;
        // The item's entry comes before the next item's, so this also checks the order of the
        // journal.
        if (c.journaled) expectedJournaled.push_back(item.url);
        if (!stopped) expectedJournaled.push_back(next);
        EXPECT_EQ(journaled, expectedJournaled);
        if (c.journaled && c.outcome != Outcome::moved) {
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries[0].result, Result::skipped);
            EXPECT_EQ(entries[0].reason, c.reason);
        }
    }
}

TEST(Trasher, AJournalOthersCanChangeStopsTheSessionBeforeAnythingMoves)
{
    // A journal that others can write could later send put back anywhere.
    Fixture f;
    const std::string first = f.file("a");
    // An empty answer means that the journal can be used. Checking it first shows that the refusal
    // below comes from the changed permissions alone.
    ASSERT_FALSE(f.journal->preflight());
    const std::string folder = fs::path(f.journalPath).parent_path();
    ::chmod(folder.c_str(), 0777);

    const DeletionReport report = f.run({f.item(first), f.item(f.file("b"))});

    EXPECT_THAT(report.moved, IsEmpty());
    // Two items were given, but the refusal is reported once for the session and not once for each
    // item.
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].reason,
              "The journal folder " + folder + " can be changed by other users, so nothing was moved");
    EXPECT_TRUE(report.journalFailed);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_THAT(f.entries(), IsEmpty());
}

TEST(Trasher, CancellingStopsBeforeTheNextItemAndFinishesTheCurrentOne)
{
    Fixture f;
    const std::vector<DeletionItem> items = {f.item(f.file("a")), f.item(f.file("b"))};
    int progressCalls = 0;
    // Cancelling is asked about before the first item is touched, so a yes from the start means no
    // progress call, no measurement and no entry.
    auto report = f.trasher.run(items, "S", [&](std::int64_t, const DeletionItem&) { ++progressCalls; },
                                [] { return true; });
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(progressCalls, 0);
    EXPECT_THAT(report.moved, IsEmpty());
    EXPECT_THAT(report.skipped, IsEmpty());
    EXPECT_THAT(f.entries(), IsEmpty());
    EXPECT_TRUE(f.measured.empty());

    // The user stops while the first item moves: it finishes, the second never starts.
    bool stopAsked = false;
    // Sets the flag from inside the move, the point where the item can no longer be left half
    // done.
    f.fakeTrash->bodies[items[0].url] = [&](const std::string& p, const FileIdentity&) {
        stopAsked = true;
        return f.fakeTrash->rename(p);
    };
    std::vector<std::int64_t> positions;
    report = f.trasher.run(items, "S", [&](std::int64_t i, const DeletionItem&) { positions.push_back(i); },
                           [&] { return stopAsked; });
    EXPECT_TRUE(report.cancelled);
    EXPECT_THAT(positions, ElementsAre(0));
    EXPECT_EQ(pathsOf(report.moved), std::vector<std::string>{items[0].url});
    // The first run wrote nothing, so the one entry is that of the item which finished.
    EXPECT_EQ(f.entries().size(), 1u);

    // A stop asked during the last item changes nothing: the session simply ended.
    const auto last = f.item(f.file("c"));
    stopAsked = false;
    // The body renames whatever path it is given, so the one made for the first item serves here
    // too.
    f.fakeTrash->bodies[last.url] = f.fakeTrash->bodies[items[0].url];
    report = f.trasher.run({last}, "S", {}, [&] { return stopAsked; });
    // The question is put before an item starts, and no item follows the last, so the flag raised
    // during its move is never read.
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(report.moved.size(), 1u);
}

TEST(Trasher, WritesTheThreeEntryShapes)
{
    Fixture f;
    // A file with a second link, whose item carries its own note: the link note replaces it.
    const std::string linked = f.file("linked.bin", "12345");
    // The second name raises the file's link count, which is what brings the link note. It is made
    // before the item is built, so the scan stamp already takes it in.
    fs::create_hard_link(linked, f.home / "other-link");
    auto linkedItem = f.item(linked);
    linkedItem.note = "Its own note";
    // Set apart from the file's five bytes, so that the entry shows which of the two numbers it
    // records.
    f.measurements[linked] = {8192, 0, std::nullopt, false};
    const std::string folder = f.home.makeFolder("Documents/folder");
    auto folderItem = f.item(folder);
    folderItem.note = "Kept note";
    const std::string missing = f.home / "Documents/missing";
    auto missingItem = f.item(f.file("missing"));
    fs::remove(missing);
    const std::string wrong = f.file("wrong");
    const std::string decoy = f.home.writeFile("decoy", "other contents");
    f.fakeTrash->bodies[wrong] = [&](const std::string& p, const FileIdentity&) {
        f.fakeTrash->rename(p);
        return TrashMove::movedTo(decoy);
    };

    // The wrong item goes last because its mismatch ends the session; placed earlier, it would
    // keep the items after it from getting their entries.
    const auto report = f.run({linkedItem, folderItem, missingItem, f.item(wrong)});
    const auto entries = f.entries();
    ASSERT_EQ(entries.size(), 4u);
    const FileStamp approvedLinked = linkedItem.scanStamp;

    const JournalEntry& trashed = entries[0];
    EXPECT_EQ(trashed.result, Result::trashed);
    EXPECT_EQ(trashed.sessionID, "SESSION-1");
    EXPECT_EQ(trashed.time, f.clock);
    EXPECT_EQ(trashed.module, DeletionModule::largeOld);
    EXPECT_EQ(trashed.title, "linked.bin");
    EXPECT_EQ(trashed.originalPath, linked);
    EXPECT_EQ(trashed.originalParentRealPath, f.home / "Documents");
    EXPECT_EQ(trashed.approvedRealPath, linked);
    EXPECT_EQ(trashed.root, AllowedRoot::homeItem);
    EXPECT_EQ(trashed.bytes, 8192u); // measured just before the move, not the estimate
    EXPECT_EQ(trashed.mode, "trash");
    ASSERT_TRUE(trashed.trashPath.has_value());
    // A rename within one file system keeps the inode, so the file in the Trash still has the
    // identity stamped at the scan.
    EXPECT_EQ(FileIdentity::of(*trashed.trashPath), approvedLinked.identity);
    // With the birth time where the file system keeps one, which no other file can have.
    const auto birthOf = [](const std::string& path) { return platform::birthNanos(path).value(); };
    // The size here is 5, the length of "12345", while the entry's bytes field holds the measured
    // 8192.
    EXPECT_EQ(trashed.trashedIdentity, (JournalEntry::TrashedIdentity{approvedLinked.identity.device,
                                                                      approvedLinked.identity.inode, 5, false,
                                                                      birthOf(*trashed.trashPath)}));
    EXPECT_EQ(trashed.reason, std::nullopt);
    EXPECT_EQ(trashed.note, Trasher::hardLinkNote);
    EXPECT_EQ(trashed.refersTo, std::nullopt);
    EXPECT_EQ(trashed.appVersion, JournalEntry::currentAppVersion());
    EXPECT_EQ(trashed.id.size(), 36u);
    EXPECT_EQ(entries[1].note, "Kept note"); // a folder never gets the link note
    EXPECT_NE(entries[0].id, entries[1].id);

    const JournalEntry& skipped = entries[2];
    EXPECT_EQ(skipped.result, Result::skipped);
    EXPECT_EQ(skipped.originalPath, missing);
    EXPECT_EQ(skipped.reason, "Already gone");
    // An item refused as gone was neither resolved nor moved, so the entry leaves these fields
    // unset rather than filling them with guesses.
    for (const bool present : {skipped.originalParentRealPath.has_value(), skipped.approvedRealPath.has_value(),
                               skipped.bytes.has_value(), skipped.trashPath.has_value(),
                               skipped.trashedIdentity.has_value(), skipped.note.has_value(),
                               skipped.refersTo.has_value()})
        EXPECT_FALSE(present);

    // Holds both sides of the mismatch: the paths approved for the item, and the place and
    // identity of what was found where the move said it went.
    const JournalEntry& mismatch = entries[3];
    const auto decoyStamp = *FileStamp::of(decoy);
    EXPECT_EQ(mismatch.result, Result::skipped);
    EXPECT_EQ(mismatch.reason, Trasher::mismatch);
    EXPECT_EQ(mismatch.originalParentRealPath, f.home / "Documents");
    EXPECT_EQ(mismatch.approvedRealPath, wrong);
    EXPECT_EQ(mismatch.trashPath, decoy);
    // The identity is the decoy's and not the item's; 14 is the length of "other contents".
    EXPECT_EQ(mismatch.trashedIdentity, (JournalEntry::TrashedIdentity{decoyStamp.identity.device,
                                                                       decoyStamp.identity.inode, 14, false,
                                                                       birthOf(decoy)}));
    EXPECT_EQ(mismatch.bytes, std::nullopt);
    EXPECT_EQ(mismatch.note, std::nullopt);

    ASSERT_EQ(report.moved.size(), 2u);
    EXPECT_EQ(report.moved[0], (DeletionReport::Moved{"linked.bin", linked, 8192, std::string(Trasher::hardLinkNote)}));
    // 8192 for the linked file and 4096 for the folder, whose measurement this test leaves to the
    // fixture. The mismatched item adds nothing.
    EXPECT_EQ(report.movedBytes(), 8192u + 4096u);
    EXPECT_TRUE(report.stoppedForMismatch);
}

TEST(Trasher, AMismatchWithNothingAtTheReportedLocationHasNoLandedIdentity)
{
    Fixture f;
    const std::string path = f.file("a");
    // Nothing is moved and the reported path does not exist. The entry keeps that path as it was
    // claimed, but there is no file from which to take an identity.
    f.fakeTrash->bodies[path] = [&](const std::string&, const FileIdentity&) {
        return TrashMove::movedTo(f.home / "nowhere");
    };
    const auto report = f.run({f.item(path)});
    EXPECT_TRUE(report.stoppedForMismatch);
    const auto entries = f.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].trashPath, f.home / "nowhere");
    EXPECT_EQ(entries[0].trashedIdentity, std::nullopt);
}

TEST(Trasher, AMovedFolderMayChangeSizeButAFileMayNot)
{
    Fixture f;
    const std::string folder = f.home.makeFolder("Documents/folder");
    const std::string file = f.file("file", "abc");
    for (const std::string& path : {folder, file}) {
        f.fakeTrash->bodies[path] = [&f](const std::string& p, const FileIdentity&) {
            // The move comes first and the change after it, so the identity matches at the landing
            // place and only the size can differ: the file grows from 3 bytes to 4.
            TrashMove move = f.fakeTrash->rename(p);
            // Something is added on the way in.
            if (fs::is_directory(*move.location)) std::ofstream(*move.location + "/new") << "x";
            else std::ofstream(*move.location, std::ios::app) << "x";
            return move;
        };
    }
    // The folder has to come first, since the file's mismatch stops the session.
    const auto report = f.run({f.item(folder), f.item(file)});
    EXPECT_EQ(pathsOf(report.moved), std::vector<std::string>{folder});
    EXPECT_TRUE(report.stoppedForMismatch);
}

TEST(Trasher, KeepsTheLargestUncheckedCountOfFreeItemsAndSharesSnapshotsForTenSeconds)
{
    Fixture f;
    const Trasher::Date t0 = f.clock;
    struct Step {
        std::string name;
        Trasher::Date checkedAt;
        std::int64_t unchecked;
        bool inUse;
    };
    // Ten seconds is still within a snapshot's life. The one from t0 serves a, b and c, the last
    // at exactly 10 s; d at 10.5 s needs a new one, which serves e at exactly 10 s later; f, one
    // millisecond beyond that, takes the third.
    const std::vector<Step> steps = {
        {"a", t0, 3, false},         {"b", t0 + 5s, 5, false},       {"c", t0 + 10s, 9, true},
        {"d", t0 + 10500ms, 4, false}, {"e", t0 + 20500ms, 0, false}, {"f", t0 + 20501ms, 0, false},
    };
    std::vector<DeletionItem> items;
    for (const Step& s : steps) {
        const std::string path = f.file(s.name);
        // The clock moves on when the path is measured, which comes before the in-use check, so
        // the check sees this time.
        f.clockAtMeasure[path] = s.checkedAt;
        f.uses[path] = InUseReport{s.inUse ? std::vector<ProcessUse>{{7, "tool"}} : std::vector<ProcessUse>{}, s.unchecked};
        items.push_back(f.item(path));
    }
    const auto report = f.run(items);
    // The largest count among the free items 3, 5, 4, 0 and 0, not their sum of 12.
    EXPECT_EQ(report.uncheckedProcesses, 5); // the in-use item's 9 does not count
    EXPECT_EQ(f.snapshotsTaken, 3);
    EXPECT_THAT(f.snapshotsUsed, ElementsAre(t0, t0, t0, t0 + 10500ms, t0 + 10500ms, t0 + 20501ms));
    EXPECT_EQ(report.startedAt, t0);
    EXPECT_EQ(report.finishedAt, t0 + 20501ms);
}

// A check run in a sandbox of its own could not look at the processes outside it: the report says
// so when an item was found free so, and not for an item kept as in use.
TEST(Trasher, SaysProcessesOutsideTheSandboxWentUncheckedOnlyForItemsFoundFree)
{
    for (const bool freeItem : {false, true}) {
        Fixture f;
        const std::string path = f.file("item.txt");
        // The last value says that processes outside the sandbox could not be seen. It is true in
        // both rounds, so the list of users alone decides the outcome.
        f.uses[path] = InUseReport{freeItem ? std::vector<ProcessUse>{} : std::vector<ProcessUse>{{7, "tool"}}, 0,
                                   false, true};
        const auto report = f.run({f.item(path)});
        EXPECT_EQ(report.moved.size(), freeItem ? 1u : 0u);
        EXPECT_EQ(report.uncheckedOutsideSandbox, freeItem);
        // What the sandbox hid is told by its own flag and does not enter this count.
        EXPECT_EQ(report.uncheckedProcesses, 0);
    }
}

TEST(Trasher, AnEmptyListStillMakesAReport)
{
    Fixture f;
    bool asked = false;
    // Both callbacks set the same flag, so a call to either one shows; with no items there is
    // nothing to announce and nothing to cancel.
    const auto report = f.trasher.run({}, "S", [&](std::int64_t, const DeletionItem&) { asked = true; },
                                      [&] { return asked = true; });
    EXPECT_FALSE(asked);
    // Fields not named here keep their defaults, so the comparison also checks that nothing was
    // moved, skipped or flagged.
    EXPECT_EQ(report, (DeletionReport{.sessionID = "S", .startedAt = f.clock, .finishedAt = f.clock}));
}

TEST(Trasher, NamesThatAreNotUtf8NeverMoveUnderAnotherNameNorWithoutTheirEntry)
{
    Fixture f;
    const std::string raw = f.file("caf\xE9.txt");            // Latin-1 bytes on disk
    const std::string lossy = Text::decodeLossy(raw);           // the name as text shows it
    const std::string rawTwin = f.file("r\xE9sum\xE9.txt");
    // A separate file whose real name is the readable form of the raw one, so decoding the raw
    // name leads to someone else's file.
    const std::string lookalike = f.file(Text::decodeLossy("r\xE9sum\xE9.txt"), "someone else's");

    auto rawItem = f.item(raw); // a producer that kept the raw bytes
    auto lossyItem = f.item(raw);
    lossyItem.url = lossy; // a producer that decoded the name: nothing is there
    lossyItem.title = Text::decodeLossy(lossyItem.title);
    auto twinItem = f.item(rawTwin);
    // The item keeps the stamp of the raw file while its path now leads to the lookalike. The
    // stamp does not fit the file found there, which is why the reason speaks of a change.
    twinItem.url = Text::decodeLossy(rawTwin); // names another file that exists
    twinItem.title = Text::decodeLossy(twinItem.title);

    const auto report = f.run({rawItem, lossyItem, twinItem});
    EXPECT_THAT(report.moved, IsEmpty());
    ASSERT_EQ(report.skipped.size(), 3u);
    EXPECT_EQ(report.skipped[0].reason, Trasher::nameNotJournalable);
    EXPECT_EQ(report.skipped[0].path, raw);
    EXPECT_EQ(report.skipped[1].reason, "Already gone");
    EXPECT_EQ(report.skipped[2].reason, "Changed since the scan \u2014 scan again");
    EXPECT_TRUE(fs::exists(raw));
    EXPECT_TRUE(fs::exists(rawTwin));
    EXPECT_TRUE(fs::exists(lookalike));
    // The fake notes an identity when it is asked to move something, so an empty list shows that
    // no move was even tried.
    EXPECT_TRUE(f.fakeTrash->approvedIdentities.empty());

    // Each skip is journaled, the raw name in its readable form.
    const auto entries = f.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].originalPath, lossy);
    EXPECT_EQ(entries[0].result, Result::skipped);
}

TEST(Trasher, MovesTheApprovedRealPathWithItsIdentity)
{
    Fixture f;
    const std::string file = f.file("real.txt");
    // The link points to the folder that holds it, so Documents/via/real.txt and
    // Documents/real.txt are the same file.
    f.home.makeSymlink("Documents/via", f.home / "Documents");
    auto item = f.item(f.home / "Documents/via/real.txt");
    const auto report = f.run({item});
    // The policy resolved the path; the move got the real path and the approved identity.
    ASSERT_EQ(report.moved.size(), 1u);
    // The report keeps the path as the item gave it, through the link, while the journal entry
    // below holds the resolved one.
    EXPECT_EQ(report.moved[0].path, item.url);
    EXPECT_THAT(f.fakeTrash->approvedIdentities, ElementsAre(item.scanStamp.identity));
    EXPECT_EQ(f.entries()[0].approvedRealPath, file);
}

} // namespace
} // namespace OrletCore
