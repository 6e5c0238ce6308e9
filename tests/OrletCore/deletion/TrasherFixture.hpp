/*
 * Gives the deletion tests a Trasher whose surroundings they control: a temporary home, a real
 * journal file in it, a fake Trash and a clock that moves only when told. A test makes files and
 * items, fills the tables of measurements and uses, runs the trasher and then looks at the report,
 * the journal and the recorded calls. The injected operations read the fixture's members at the
 * time of each call, so tables may be filled after construction but before the run.
 */
#pragma once

#include "OrletCore/deletion/Trasher.hpp"
#include "tests/support/TempDir.hpp"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OrletTest {

using OrletCore::DeletionItem;
using OrletCore::DeletionModule;
using OrletCore::DeletionReport;
using OrletCore::FileIdentity;
using OrletCore::FileStamp;
using OrletCore::InUseReport;
using OrletCore::JournalEntry;
using OrletCore::JournalStore;
using OrletCore::MappedFilesSnapshot;
using OrletCore::Trasher;
using OrletCore::TrashMove;
using Measurement = OrletCore::TreeScanner::Measurement;

// Moves with a plain rename into a folder of the test home, or does what a test asks instead.
class FakeTrash final : public OrletCore::TrashOperations {
public:
    using Body = std::function<TrashMove(const std::string& path, const FileIdentity& approved)>;

    explicit FakeTrash(std::string folder) : folder_(std::move(folder)) { std::filesystem::create_directories(folder_); }

    TrashMove rename(const std::string& path) const
    {
        const std::string name = std::filesystem::path(path).filename().string();
        // The counter keeps equal names apart: two files called "a" become "1 a" and "2 a". It
        // also advances when the rename fails, so numbers can have gaps.
        const std::string to = folder_ + "/" + std::to_string(++count_) + " " + name;
        // The leading :: reaches the C function, which the member of the same name would otherwise
        // hide.
        if (::rename(path.c_str(), to.c_str()) != 0) return TrashMove::failed("rename failed");
        return TrashMove::movedTo(to);
    }

    TrashMove moveToTrash(const std::string& path, const FileIdentity& approved) const override
    {
        // Recorded before the choice below, so moves replaced by a test's own body are listed too.
        approvedIdentities.push_back(approved);
        if (const auto found = bodies.find(path); found != bodies.end()) return found->second(path, approved);
        return rename(path);
    }

    std::map<std::string, Body> bodies; // by the path handed to the move
    // Mutable because the overridden move is const.
    mutable std::vector<FileIdentity> approvedIdentities;

private:
    std::string folder_;
    mutable int count_ = 0;
};

// A home with a journal, a policy over it and injected operations. Files are made in Documents.
struct TrasherFixture {
    // Must stay the first member: the journal path, the fake Trash and the policy are all built
    // from it, and members are initialized in the order they are declared.
    TempHome home;
    std::string journalPath = home.dataHome() + "/Veltrane Orlet/journal.jsonl";
    std::shared_ptr<JournalStore> journal = std::make_shared<JournalStore>(journalPath);
    std::shared_ptr<FakeTrash> fakeTrash = std::make_shared<FakeTrash>(home.dataHome() + "/Trash/files");
    // Built before the tables and the clock below exist. This works because operations() only
    // captures this and touches those members when called; for the same reason the fixture must
    // stay where it was built.
    Trasher trasher{policy(), journal, fakeTrash, operations()};

    std::map<std::string, Measurement> measurements; // by path; 4096 bytes otherwise
    std::map<std::string, InUseReport> uses;         // by real path; free otherwise
    std::vector<std::string> measured;
    std::vector<Trasher::Date> snapshotsUsed;
    int snapshotsTaken = 0;
    Trasher::Date clock{std::chrono::seconds(1'700'000'000)};
    std::map<std::string, Trasher::Date> clockAtMeasure; // the clock jumps when a path is measured
    std::function<void(const std::string& realPath)> beforeInUse;

    // Operations that read the fixture's tables and clock when they are called.
    Trasher::Operations operations()
    {
        return {
            .measure =
                [this](const std::string& path) {
                    measured.push_back(path);
                    // The clock jumps before the result is returned, so to the trasher the time
                    // seems to pass during the measuring.
                    if (const auto at = clockAtMeasure.find(path); at != clockAtMeasure.end()) clock = at->second;
                    if (const auto found = measurements.find(path); found != measurements.end()) return found->second;
                    return Measurement{4096, 0, std::nullopt, false};
                },
            .inUse =
                [this](const std::string& realPath, const FileStamp&, const MappedFilesSnapshot& mapped) {
                    // The time identifies the snapshot, so a test can tell whether a check used an
                    // old one or a fresh one.
                    snapshotsUsed.push_back(mapped.takenAt);
                    // Runs before the lookup, so the hook can still change the file or the answer
                    // for this very path.
                    if (beforeInUse) beforeInUse(realPath);
                    if (const auto found = uses.find(realPath); found != uses.end()) return found->second;
                    return InUseReport{};
                },
            .takeMappedSnapshot =
                [this] {
                    ++snapshotsTaken;
                    return MappedFilesSnapshot{clock, {}};
                },
            .now = [this] { return clock; },
        };
    }

    // The policy over the test home; everything is writable and nothing restricted.
    OrletCore::SafetyPolicy policy() const
    {
        return OrletCore::SafetyPolicy({.home = home.path(),
                                        .applicationFolders = std::vector<std::string>{},
                                        .systemRoots = {},
                                        .canonicalizer = OrletCore::PathCanonicalizer(""),
                                        .dataHome = home.dataHome()},
                                       {.isWritable = [](const std::string&) { return true; },
                                        .isRestricted = [](const std::string&) { return false; }});
    }

    std::string file(const std::string& name, std::string_view contents = "data") const
    {
        return home.writeFile("Documents/" + name, contents);
    }

    // The stamp is read here, so the file should exist by now and later changes to it differ from
    // what was approved. For a path that cannot be stamped, the item gets a default stamp instead
    // of failing. The same path under two modules gives two different ids.
    DeletionItem item(const std::string& path, DeletionModule module = DeletionModule::largeOld) const
    {
        DeletionItem item;
        item.id = DeletionItem::identifier(module, path);
        item.module = module;
        item.title = std::filesystem::path(path).filename().string();
        item.url = path;
        item.scanStamp = FileStamp::of(path).value_or(FileStamp{});
        item.estimatedBytes = 1;
        return item;
    }

    DeletionReport run(const std::vector<DeletionItem>& items) const
    {
        // The session identifier is fixed, there is no start callback, and the cancel check always
        // says no.
        return trasher.run(items, "SESSION-1", {}, [] { return false; });
    }

    std::vector<JournalEntry> entries() const { return journal->entries(); }

    // Makes the journal unwritable: a folder stands where the file was.
    void breakJournal() const
    {
        // The file has to go first, since a folder cannot be created where a file stands. Removing
        // a journal that was never written is not an error.
        std::filesystem::remove(journalPath);
        std::filesystem::create_directories(journalPath);
    }
};

inline std::vector<std::string> pathsOf(const std::vector<DeletionReport::Moved>& moved)
{
    std::vector<std::string> paths;
    for (const auto& m : moved) paths.push_back(m.path);
    return paths;
}

} // namespace OrletTest
