#include "OrletCore/journal/JournalStore.hpp"

#include "OrletCore/platform/SmallFile.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace {

using namespace std::chrono;
using OrletCore::AllowedRoot;
using OrletCore::DeletionModule;
using OrletCore::JournalEntry;
using OrletCore::JournalStore;
using OrletTest::TempDir;
using Result = JournalEntry::Result;

const system_clock::time_point start = sys_days{2025y / March / 14} + 9h;

JournalEntry entry(std::string id, Result result = Result::trashed, std::optional<std::string> refersTo = {})
{
    return {
        .id = std::move(id),
        .sessionID = "S",
        .time = start,
        .module = DeletionModule::map,
        .title = "Item",
        .originalPath = "/home/user/Item",
        .root = AllowedRoot::homeItem,
        .trashPath = "/home/user/.local/share/Trash/files/Item",
        .result = result,
        .refersTo = std::move(refersTo),
    };
}

std::string line(const JournalEntry& e)
{
    return *JournalStore::encodeLine(e) + "\n";
}

std::string contents(const std::string& path)
{
    return OrletCore::platform::readSmallFile(path, 1 << 30).value_or("<missing>");
}

std::vector<std::string> ids(const std::vector<JournalEntry>& entries)
{
    std::vector<std::string> result;
    for (const JournalEntry& e : entries) result.push_back(e.id);
    return result;
}

mode_t modeOf(const std::string& path)
{
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(JournalStore, FirstAppendCreatesAPrivateFolderAndFile)
{
    const OrletTest::TempHome home;
    const mode_t savedMask = ::umask(022);
    JournalStore store(JournalStore::defaultURL());
    EXPECT_EQ(store.url(), home.dataHome() + "/Veltrane Orlet/journal.jsonl");

    EXPECT_TRUE(store.entries().empty());
    EXPECT_FALSE(std::filesystem::exists(home.dataHome()));

    const JournalEntry first = entry("A");
    EXPECT_FALSE(store.append(first));
    ::umask(savedMask);

    EXPECT_EQ(modeOf(home.dataHome() + "/Veltrane Orlet"), 0700u);
    EXPECT_EQ(modeOf(store.url()), 0600u);
    EXPECT_EQ(contents(store.url()), line(first));
    EXPECT_EQ(store.entries(), std::vector{first});
}

TEST(JournalStore, ExistingPermissionsAreKept)
{
    const TempDir dir;
    const std::string path = dir.writeFile("journal.jsonl");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    JournalStore store(path);
    EXPECT_FALSE(store.append(entry("A")));
    EXPECT_FALSE(store.preflight());
    EXPECT_EQ(modeOf(path), 0644u);
}

TEST(JournalStore, WriteTestLeavesAnEmptyLine)
{
    const TempDir dir;
    JournalStore store(dir / "journal.jsonl");
    EXPECT_FALSE(store.preflight());
    EXPECT_EQ(contents(store.url()), "\n");
    EXPECT_FALSE(store.append(entry("A")));
    EXPECT_EQ(contents(store.url()), "\n" + line(entry("A")));
    EXPECT_EQ(ids(store.entries()), std::vector<std::string>{"A"});
}

TEST(JournalStore, UnreadableLinesAreSkippedAndTheRestRead)
{
    const TempDir dir;
    const std::string b = line(entry("B"));
    const std::string path = dir.writeFile("journal.jsonl", line(entry("A")) + "\n\n" + b.substr(0, b.size() / 2) +
                                                                "\nnot json at all\n" + b +
                                                                R"({"id":"X","module":"elsewhere"})" "\n" +
                                                                line(entry("C")).substr(0, line(entry("C")).size() - 1));
    JournalStore store(path);
    EXPECT_EQ(ids(store.entries()), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(JournalStore, TornLastLineIsEndedBeforeTheNextEntry)
{
    const TempDir dir;
    const std::string torn = line(entry("B")).substr(0, 40);
    const std::string path = dir.writeFile("journal.jsonl", line(entry("A")) + torn);
    JournalStore store(path);

    EXPECT_FALSE(store.append(entry("C")));
    EXPECT_EQ(contents(path), line(entry("A")) + torn + "\n" + line(entry("C")));
    EXPECT_EQ(ids(store.entries()), (std::vector<std::string>{"A", "C"}));

    // The write test's own line feed ends a torn line; nothing more is added.
    const std::string tornAgain = dir.writeFile("other.jsonl", torn);
    JournalStore other(tornAgain);
    EXPECT_FALSE(other.preflight());
    EXPECT_EQ(contents(tornAgain), torn + "\n");
}

TEST(JournalStore, FailuresWriteNothing)
{
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> arrange; // returns the journal's path
    };
    const Case cases[] = {
        {"a file where the folder belongs",
         [](const TempDir& d) { return d.writeFile("Veltrane Orlet", "keep") + "/journal.jsonl"; }},
        {"a folder at the journal's path", [](const TempDir& d) { return d.makeFolder("journal.jsonl"); }},
        {"a link to a file at the journal's path",
         [](const TempDir& d) { return d.makeSymlink("journal.jsonl", d.writeFile("elsewhere.jsonl")); }},
        {"a dangling link at the journal's path",
         [](const TempDir& d) { return d.makeSymlink("journal.jsonl", d / "missing.jsonl"); }},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        const std::string path = c.arrange(dir);
        JournalStore store(path);
        EXPECT_TRUE(store.append(entry("A"))) << c.what;
        EXPECT_TRUE(store.preflight()) << c.what;
        EXPECT_TRUE(store.entries().empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "missing.jsonl")) << c.what;
        if (std::filesystem::is_regular_file(dir / "elsewhere.jsonl")) {
            EXPECT_EQ(contents(dir / "elsewhere.jsonl"), "") << c.what;
        }
        if (std::filesystem::is_regular_file(dir / "Veltrane Orlet")) {
            EXPECT_EQ(contents(dir / "Veltrane Orlet"), "keep") << c.what;
        }
    }
}

TEST(JournalStore, ReadersDoNotFollowALinkAtTheJournalsPath)
{
    const TempDir dir;
    const std::string real = dir.writeFile("real.jsonl", line(entry("A")));
    JournalStore store(dir.makeSymlink("journal.jsonl", real));
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(store.restorable().empty());
    EXPECT_EQ(ids(JournalStore(real).entries()), std::vector<std::string>{"A"});
}

TEST(JournalStore, AFailedAppendIsCutBackToWhereItBegan)
{
    const TempDir dir;
    const std::string path = dir.writeFile("journal.jsonl", line(entry("A")));
    const auto before = static_cast<rlim_t>(std::filesystem::file_size(path));

    // In a child process the file may grow by only a few bytes: the write comes up short, the
    // next write fails, and the append must take its partial line away again.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{before + 10, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        JournalStore store(path);
        const std::error_code error = store.append(entry("B"));
        ::_exit(error == std::errc::file_too_large ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(path), line(entry("A")));
}

// Writes a file at `path` until its file system has no room left.
void fillUp(const std::string& path)
{
    std::FILE* fill = std::fopen(path.c_str(), "w");
    const std::string block(4096, 'f');
    while (fill != nullptr && std::fwrite(block.data(), 1, block.size(), fill) == block.size() && std::fflush(fill) == 0) {
    }
    if (fill != nullptr) std::fclose(fill);
}

TEST(JournalStoreDeathTest, AWriteTestThatPassedLeavesRoomForTheEntryAfterIt)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    const TempDir dir;
    const std::string small = dir.makeFolder("small");
    // On a 1 MiB file system the journal's last page is nearly used up; after the write test
    // something else fills the disk, and the entry, which needs a new page, must still go in.
    EXPECT_EXIT(
        {
            if (!OrletTest::enterPrivateMounts() || !OrletTest::mountSmallTmpfs(small, 1 << 20)) _exit(2);
            const std::string path = small + "/journal.jsonl";
            const std::string filler = small + "/filler";
            if (!(std::ofstream(path) << std::string(4000, 'x') << '\n')) _exit(3);
            JournalStore store(path);
            if (store.preflight()) _exit(4);
            fillUp(filler);
            // Every write test that passes leaves room for the entry after it. The room reserved
            // serves many entries; once what is left would not hold another, the write test
            // reserves again and fails on the full disk.
            std::size_t passed = 0;
            for (; passed < 2000; ++passed) {
                if (store.preflight()) break;
                JournalEntry big = entry("B" + std::to_string(passed));
                big.title = std::string(700, 't');
                if (const std::error_code error = store.append(big)) _exit(5);
            }
            if (passed < 2 || passed == 2000) _exit(6);
            ::unlink(filler.c_str());
            _exit(store.entries().size() == passed ? 0 : 7);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(JournalStoreDeathTest, AWriteTestLeavesRoomForTheEntryAfterItHoweverLong)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    const TempDir dir;
    const std::string small = dir.makeFolder("small");
    // An entry whose texts are control characters takes six bytes for each of them: this one
    // takes more than the room any write test keeps for an ordinary entry. Asked for it, the
    // write test makes room for it before the disk fills up.
    EXPECT_EXIT(
        {
            if (!OrletTest::enterPrivateMounts() || !OrletTest::mountSmallTmpfs(small, 1 << 20)) _exit(2);
            const std::string path = small + "/journal.jsonl";
            JournalStore store(path);
            JournalEntry big = entry("B");
            big.title = std::string(30'000, '\x01');
            big.originalPath = "/home/user/" + std::string(25'000, '\x02');
            const std::uint64_t room = JournalStore::roomFor(big);
            if (room < JournalStore::encodeLine(big)->size() + 1 || room < 4 * JournalStore::ordinaryEntryRoom) _exit(3);
            if (store.preflight(room)) _exit(4);
            fillUp(small + "/filler");
            if (store.append(big)) _exit(5);
            _exit(store.entries() == std::vector{big} ? 0 : 6);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(JournalStoreDeathTest, TheRoomKeptForPuttingBackIsLeftToPutBack)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    const TempDir dir;
    const std::string small = dir.makeFolder("small");
    // A move's write test makes room for its entry and for what putting the item back writes; the
    // disk then fills up. Another entry that would take that room is refused, and the item still
    // goes back with its entry. The entries are longer than a page of the disk, so the room a
    // page holds beyond what was asked for cannot take them.
    EXPECT_EXIT(
        {
            if (!OrletTest::enterPrivateMounts() || !OrletTest::mountSmallTmpfs(small, 1 << 20)) _exit(2);
            JournalStore store(small + "/journal.jsonl");
            JournalEntry trashed = entry("T");
            trashed.title = std::string(12'000, 't');
            trashed.trashedIdentity.emplace().inode = 2;
            const std::uint64_t putBackRoom = JournalStore::putBackRoom(trashed);
            if (!OrletTest::fillUntilRoomIs(small, 64 * 1024)) _exit(3);
            if (store.preflight(JournalStore::roomFor(trashed) + putBackRoom) || store.append(trashed)) _exit(4);
            if (store.roomKeptForPutBack() != putBackRoom) _exit(5);
            if (!OrletTest::fillUntilRoomIs(small, 0)) _exit(6);

            JournalEntry skipped = entry("S", Result::skipped);
            skipped.title = std::string(5'000, 's');
            if (store.append(skipped) != std::errc::no_space_on_device) _exit(7);
            if (store.preflight(putBackRoom, "T")) _exit(8);
            const JournalEntry restored = JournalEntry::outcomeOf(trashed, Result::restored);
            if (store.append(restored)) _exit(9);
            if (store.roomKeptForPutBack() != 0) _exit(10);
            _exit(ids(store.entries()) == std::vector<std::string>{"T", restored.id} ? 0 : 11);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(JournalStoreDeathTest, ALaterRunLeavesTheRoomKeptForAnEarlierRunsWayBack)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    const TempDir dir;
    const std::string small = dir.makeFolder("small");
    // An earlier run moved an item, still in the Trash, and kept the room for its way back; the
    // disk then filled up. A later run's move may not take that room, and the item still goes back
    // with its entry.
    EXPECT_EXIT(
        {
            if (!OrletTest::enterPrivateMounts() || !OrletTest::mountSmallTmpfs(small, 1 << 20)) _exit(2);
            const std::string journal = small + "/journal.jsonl";
            JournalEntry trashed = entry("T");
            trashed.title = std::string(12'000, 't');
            trashed.trashPath = small + "/in-the-trash";
            trashed.trashedIdentity.emplace().inode = 2;
            std::ofstream(*trashed.trashPath) << "x";
            const std::uint64_t putBackRoom = JournalStore::putBackRoom(trashed);
            {
                JournalStore earlier(journal);
                if (!OrletTest::fillUntilRoomIs(small, 64 * 1024)) _exit(3);
                if (earlier.preflight(JournalStore::roomFor(trashed) + putBackRoom) || earlier.append(trashed)) _exit(4);
            }
            if (!OrletTest::fillUntilRoomIs(small, 0)) _exit(5);

            JournalStore later(journal);
            JournalEntry other = entry("O");
            other.title = std::string(5'000, 'o');
            if (later.preflight(JournalStore::roomFor(other)) != std::errc::no_space_on_device) _exit(6);
            if (later.roomKeptForPutBack() != putBackRoom) _exit(7);
            if (later.preflight(putBackRoom, "T")) _exit(8);
            if (later.append(JournalEntry::outcomeOf(trashed, Result::restored))) _exit(9);
            _exit(later.roomKeptForPutBack() == 0 ? 0 : 10);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(JournalStore, TheWriteTestReservesAgainOnlyWhenTheRoomLeftWouldNotHoldAnEntry)
{
    const TempDir dir;
    const std::string path = dir.path() + "/journal.jsonl";
    JournalStore store(path);
    const auto allocated = [&] {
        struct stat info{};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return std::pair<std::int64_t, std::int64_t>(info.st_blocks * 512, info.st_size);
    };
    constexpr auto entryRoom = static_cast<std::int64_t>(JournalStore::ordinaryEntryRoom);
    ASSERT_FALSE(store.preflight());
    const auto [first, firstSize] = allocated();
    if (first - firstSize < entryRoom) GTEST_SKIP() << "this file system does not allocate ahead";

    // Entries of 2 KB each: the room reserved once serves the write tests of many of them.
    JournalEntry big = entry("A");
    big.title = std::string(2000, 't');
    for (int i = 0; i < 20; ++i) {
        ASSERT_FALSE(store.append(big));
        ASSERT_FALSE(store.preflight());
        const auto [blocks, size] = allocated();
        EXPECT_EQ(blocks, first) << "a new reservation after entry " << i;
        EXPECT_GE(blocks - size, entryRoom);
    }
    // Until the room left would not hold another entry: then the write test reserves again.
    for (int i = 0; i < 200 && allocated().first == first; ++i) {
        ASSERT_FALSE(store.append(big));
        ASSERT_FALSE(store.preflight());
        EXPECT_GE(allocated().first - allocated().second, entryRoom) << "after entry " << i;
    }
    EXPECT_GT(allocated().first, first);

    // Cutting the file to its own length, as a failed append of another writer does, frees the
    // room past its end on file systems that keep it; the next write test reserves anew.
    const auto [before, size] = allocated();
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    if (allocated().first < before) {
        ASSERT_FALSE(store.preflight());
        EXPECT_GE(allocated().first - allocated().second, entryRoom);
    }
}

TEST(JournalStore, RestorableEntries)
{
    const TempDir dir;
    JournalStore store(dir / "journal.jsonl");
    for (const JournalEntry& e : {entry("A"), entry("B"), entry("C"), entry("D", Result::skipped),
                                  entry("F1", Result::restoreFailed, "A"), entry("R1", Result::restored, "B"),
                                  entry("R2", Result::restored, "nothing"), entry("R3", Result::restored)})
        ASSERT_FALSE(store.append(e));
    EXPECT_EQ(ids(store.restorable()), (std::vector<std::string>{"A", "C"}));

    ASSERT_FALSE(store.append(entry("R4", Result::restored, "A")));
    EXPECT_EQ(ids(store.restorable()), std::vector<std::string>{"C"});
}

TEST(JournalStore, EntriesSinceIncludesTheGivenTime)
{
    const TempDir dir;
    JournalStore store(dir / "journal.jsonl");
    for (int i = 0; i < 4; ++i) {
        JournalEntry e = entry(std::to_string(i));
        e.time = start + seconds{i};
        ASSERT_FALSE(store.append(e));
    }
    EXPECT_EQ(ids(store.entriesSince(start + 2s)), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(ids(store.entriesSince(start + 1500ms)), (std::vector<std::string>{"2", "3"}));
}

TEST(JournalStore, LargeJournalKeepsFileOrder)
{
    // Big enough to be read in several shares: bad lines land on either side of the cuts, and
    // one valid line is longer than a share.
    const TempDir dir;
    std::string text;
    std::vector<std::string> expected;
    for (int i = 0; text.size() < (16u << 20); ++i) {
        JournalEntry e = entry(std::to_string(i));
        e.title = std::string(i == 5000 ? 5u << 20 : static_cast<std::size_t>(i % 300), 'x');
        if (i % 97 == 0) {
            text += "{\"torn\":\n";
        } else {
            text += line(e);
            expected.push_back(e.id);
        }
    }
    const std::string path = dir.writeFile("journal.jsonl", text);
    JournalStore store(path);
    EXPECT_EQ(ids(store.entries()), expected);
    // Read in the background, by one thread: the same entries.
    JournalStore alone(path);
    EXPECT_EQ(ids(alone.records(JournalStore::Readers::one).toVector()), expected);
}

// The entries that can be put back, by the journal's rule: "trashed" ones no "restored" one
// refers to.
std::vector<std::string> restorableIDs(const std::vector<JournalEntry>& entries)
{
    std::set<std::string> restored;
    for (const JournalEntry& e : entries)
        if (e.result == Result::restored && e.refersTo) restored.insert(*e.refersTo);
    std::vector<std::string> result;
    for (const JournalEntry& e : entries)
        if (e.result == Result::trashed && !restored.contains(e.id)) result.push_back(e.id);
    return result;
}

// Appends bytes to the file as another program would, without the store.
void appendRaw(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST(JournalStore, AKeptReadReturnsWhatAWholeReadReturns)
{
    // One store reads after every change to the file; each time it must return what a store
    // reading the whole file for the first time returns, sharing the entries it read before only
    // when the file merely grew.
    const TempDir dir;
    const std::string path = dir / "journal.jsonl";
    const std::string c = line(entry("C"));
    struct Step {
        const char* what;
        std::function<void()> change;
        bool grows; // the file only grew since the last read
    };
    JournalStore writer(path);
    JournalStore other(path); // a second session writing the same file
    const Step steps[] = {
        {"no file yet", [] {}, true},
        {"an entry", [&] { ASSERT_FALSE(writer.append(entry("A"))); }, true},
        {"a write test and an entry by another store",
         [&] {
             ASSERT_FALSE(other.preflight());
             ASSERT_FALSE(other.append(entry("B")));
         },
         true},
        {"nothing new", [] {}, true},
        {"half a line", [&] { appendRaw(path, c.substr(0, 30)); }, true},
        {"the same half", [] {}, true},
        {"the line completed", [&] { appendRaw(path, c.substr(30)); }, true},
        {"a restore of A and a line that is not JSON",
         [&] {
             ASSERT_FALSE(writer.append(entry("R", Result::restored, "A")));
             appendRaw(path, "not json\n");
         },
         true},
        {"a whole line without its line feed", [&] { appendRaw(path, line(entry("D")).substr(0, line(entry("D")).size() - 1)); },
         true},
        {"the next entry after it", [&] { ASSERT_FALSE(other.append(entry("E"))); }, true},
        {"a restore of C without its line feed",
         [&] { appendRaw(path, line(entry("R2", Result::restored, "C")).substr(0, line(entry("R2", Result::restored, "C")).size() - 1)); },
         true},
        {"that line run on into a torn one", [&] { appendRaw(path, "{\"torn\":\n"); }, false},
        {"another file put in its place",
         [&] {
             const std::string replacement = dir.writeFile("replacement.jsonl", line(entry("A")) + line(entry("F")));
             std::filesystem::rename(replacement, path);
         },
         false},
        {"an entry", [&] { ASSERT_FALSE(writer.append(entry("G"))); }, true},
        {"cut back to its first line", [&] { std::filesystem::resize_file(path, line(entry("A")).size()); }, false},
        {"an entry", [&] { ASSERT_FALSE(writer.append(entry("H"))); }, true},
        {"written anew, longer, in the same file",
         [&] {
             std::string text;
             for (int i = 0; i < 40; ++i) text += line(entry("I" + std::to_string(i)));
             std::ofstream(path, std::ios::binary | std::ios::trunc) << text + line(entry("K"));
         },
         false},
        {"its last line changed in place, far from its start",
         [&] {
             std::string text = contents(path);
             text.replace(text.rfind("\"K\""), 3, "\"L\"");
             std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << text;
         },
         false},
        {"removed", [&] { std::filesystem::remove(path); }, false},
        {"made again", [&] { ASSERT_FALSE(writer.append(entry("M"))); }, true},
        {"a link in its place",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_symlink(dir.writeFile("elsewhere.jsonl", line(entry("N"))), path);
         },
         false},
    };

    const JournalStore kept(path);
    OrletCore::JournalRecords before = kept.records();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const JournalStore whole(path);
        const OrletCore::JournalRecords now = kept.records();
        const std::vector<JournalEntry> all = whole.entries();
        EXPECT_EQ(now.toVector(), all);
        const std::vector<std::string> restorable = restorableIDs(all);
        EXPECT_EQ(ids(kept.restorable()), restorable);
        EXPECT_EQ(ids(whole.restorable()), restorable);
        EXPECT_EQ(ids(kept.restorableInSession("S")), restorable);
        for (std::size_t i = 0; i < now.size(); ++i)
            EXPECT_EQ(now.restorable(i), std::find(restorable.begin(), restorable.end(), now[i].id) != restorable.end())
                << now[i].id;
        for (const char* id : {"A", "B", "C", "D", "E", "nothing"}) {
            const auto found = std::find_if(all.begin(), all.end(), [&](const JournalEntry& e) {
                return e.id == id && std::find(restorable.begin(), restorable.end(), e.id) != restorable.end();
            });
            EXPECT_EQ(kept.restorableEntry(id), found == all.end() ? std::nullopt : std::optional(*found)) << id;
            EXPECT_EQ(whole.restorableEntry(id), kept.restorableEntry(id)) << id;
        }
        if (step.grows || before.empty()) {
            EXPECT_TRUE(now.extends(before)) << "shares what it read before";
        } else {
            EXPECT_FALSE(now.extends(before)) << "reads the whole file again";
        }
        before = now;
    }
}

TEST(JournalStore, RecordsOfTheSameReadingAreEqualWithoutLookingAtTheirEntries)
{
    const TempDir dir;
    JournalStore store(dir / "journal.jsonl");
    ASSERT_FALSE(store.append(entry("A")));
    const OrletCore::JournalRecords first = store.records();
    EXPECT_EQ(store.records(), first);
    ASSERT_FALSE(store.preflight()); // an empty line changes no record
    EXPECT_EQ(store.records(), first);
    EXPECT_TRUE(store.records().extends(first));
    ASSERT_FALSE(store.append(entry("B")));
    const OrletCore::JournalRecords second = store.records();
    EXPECT_NE(second, first);
    EXPECT_TRUE(second.extends(first));
    EXPECT_FALSE(first.extends(second));
    // Records that stand on their own are equal by their entries, and extend only empty ones.
    const OrletCore::JournalRecords own(std::vector{entry("A"), entry("B")});
    EXPECT_EQ(own, second);
    EXPECT_FALSE(own.extends(first));
    EXPECT_TRUE(own.extends(OrletCore::JournalRecords()));
}

TEST(JournalStore, TwoProcessesAppendingLoseNothing)
{
    const TempDir dir;
    const std::string path = dir / "Veltrane Orlet/journal.jsonl";
    constexpr int perProcess = 1000;

    pid_t children[2] = {};
    for (int p = 0; p < 2; ++p) {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            JournalStore store(path);
            int failures = 0;
            for (int i = 0; i < perProcess; ++i) {
                JournalEntry e = entry(std::to_string(p) + "-" + std::to_string(i));
                e.title = std::string(static_cast<std::size_t>(100 + i % 900), static_cast<char>('a' + p));
                if (store.append(e)) ++failures;
                if (i % 10 == 0 && store.preflight()) ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::vector<JournalEntry> all = JournalStore(path).entries();
    EXPECT_EQ(all.size(), 2u * perProcess);
    std::vector<int> next(2, 0);
    for (const JournalEntry& e : all) {
        const int p = e.id[0] - '0';
        ASSERT_TRUE(p == 0 || p == 1) << e.id;
        EXPECT_EQ(e.id, std::to_string(p) + "-" + std::to_string(next[p]++)); // each writer's order kept
    }
    EXPECT_EQ(next, (std::vector<int>{perProcess, perProcess}));
}

TEST(JournalStore, AReadWhileAnotherProcessAppendsMissesNothing)
{
    // Another instance of the program appends, now and then putting an entry back, while this one
    // reads the journal again and again, each time going on from the read before.
    const TempDir dir;
    const std::string path = dir / "journal.jsonl";
    constexpr int count = 1500;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        JournalStore store(path);
        int failures = 0;
        for (int i = 0; i < count; ++i) {
            JournalEntry e = i % 7 == 6 ? entry(std::to_string(i), Result::restored, std::to_string(i - 3))
                                        : entry(std::to_string(i));
            e.title = std::string(static_cast<std::size_t>(100 + (i * 37) % 3000), 'x');
            if (store.preflight() || store.append(e)) ++failures;
        }
        ::_exit(failures == 0 ? 0 : 1);
    }

    const JournalStore kept(path);
    OrletCore::JournalRecords before;
    int status = 0;
    bool ended = false;
    while (!ended) {
        ended = ::waitpid(child, &status, WNOHANG) == child; // a last read after the end
        const OrletCore::JournalRecords now = kept.records();
        const std::vector<JournalEntry> entries = now.toVector();
        ASSERT_TRUE(now.extends(before)) << "after " << before.size() << " entries";
        for (std::size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(entries[i].id, std::to_string(i));
        const std::vector<std::string> restorable = restorableIDs(entries);
        std::vector<std::string> marked;
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now.restorable(i)) marked.push_back(now[i].id);
        ASSERT_EQ(marked, restorable) << "after " << entries.size() << " entries";
        before = now;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(before.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(before.toVector(), JournalStore(path).entries());
}

} // namespace
