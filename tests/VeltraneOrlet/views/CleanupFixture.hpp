/*
 * Wires an AppModel to fake finders that share their answers and records with the test. A test
 * fills in rows, gives the model a tree with finishScan, then starts a job through one of the load
 * methods or the model itself; the finder notes what it was asked, waits if held, and returns the
 * rows. One mutex guards the rows and records, as finders and test may run on different threads.
 * The free functions at the end build rows with fixed dates, so that expected texts stay the same
 * from run to run.
 */
#pragma once

// A model whose finders answer rows that the test sets, for the clean-up screens' tests. Each
// finder may be held on its thread until the test lets it go, to show a running job.

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/lists/Cells.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/SteppedJob.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/support/TreeFixture.hpp"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VeltraneOrlet::Cells {
// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to stand in
// Cells beside Caption.
inline void PrintTo(const Caption& caption, std::ostream* out)
{
    *out << '{' << '"' << caption.text.toStdString() << "\", " << caption.maxLines << '}';
}
} // namespace VeltraneOrlet::Cells

namespace VeltraneOrletTest {

// What the fake finders answer, and what they were asked.
struct FinderAnswers {
    // Guards the rows, the recorded queries and the counter below. It must not be held while a
    // finder waits for the test.
    std::mutex lock;
    std::vector<OrletCore::LargeOldQuery::Row> largeOld;
    std::vector<OrletCore::EmptyFolderFinder::Row> emptyFolders;
    std::vector<OrletCore::BrokenShortcutFinder::Row> brokenShortcuts;
    std::vector<OrletCore::DuplicateGroup> duplicates;
    std::vector<OrletCore::LargeOldQuery> largeOldQueries;
    // One entry for each empty folder search, in call order, holding the minimum age that the
    // finder was given.
    std::vector<std::optional<double>> tidyAges;
    // CleanupModel has no locked getter for this one, so a test that reads it while a search may
    // be running takes the lock itself.
    int duplicateSearches = 0;
    // Whether the next calls wait for the test.
    std::atomic<bool> holdLargeOld{false}, holdTidy{false}, holdDuplicates{false};
};

// The finders capture the shared pointers and not this object, so what they use stays alive for as
// long as the model's environment holds them.
struct CleanupModel {
    FakeEnvironment fake;
    std::shared_ptr<FinderAnswers> answers = std::make_shared<FinderAnswers>();
    std::shared_ptr<SteppedJob<int>> largeOldJob = std::make_shared<SteppedJob<int>>();
    std::shared_ptr<SteppedJob<int>> tidyJob = std::make_shared<SteppedJob<int>>();
    // The duplicate search reports `duplicateProgress` before it waits, when one is set.
    std::shared_ptr<SteppedJob<int>> duplicatesJob = std::make_shared<SteppedJob<int>>();
    // The pointer is captured when the model is made, but the optional behind it is read at each
    // search, so a test can set or clear the progress later.
    std::shared_ptr<std::optional<OrletCore::DuplicateProgress>> duplicateProgress =
        std::make_shared<std::optional<OrletCore::DuplicateProgress>>();
    std::unique_ptr<VeltraneOrlet::AppModel> model;

    // `adjust` changes the environment before the model is made.
    explicit CleanupModel(const std::function<void(VeltraneOrlet::AppEnvironment&)>& adjust = {})
    {
        using namespace VeltraneOrlet;
        AppEnvironment environment = fake.make();
        CoreServices& core = environment.core;
        core.largeOld = [answers = answers, job = largeOldJob](const OrletCore::LargeOldQuery& query,
                                                              const OrletCore::FileTree&, const OrletCore::SafetyPolicy&,
                                                              std::chrono::system_clock::time_point,
                                                              const OrletCore::InUseChecker::OpenFiles&) {
            bool hold = false;
            {
                std::lock_guard guard(answers->lock);
                answers->largeOldQueries.push_back(query);
                // The flag is copied out so that the lock is free again before the wait. Waiting
                // with it held would block the setters and getters that the test calls in the
                // meantime.
                hold = answers->holdLargeOld;
            }
            if (hold) job->enter(0);
            // The rows are read only after the wait, so rows set while the job is held are the
            // ones it answers.
            std::lock_guard guard(answers->lock);
            return answers->largeOld;
        };
        core.emptyFolders = [answers = answers, job = tidyJob](const OrletCore::EmptyFolderFinder& finder,
                                                              const OrletCore::FileTree&, const std::string&,
                                                              const OrletCore::SafetyPolicy&) {
            bool hold = false;
            {
                std::lock_guard guard(answers->lock);
                answers->tidyAges.push_back(finder.minimumAge);
                // The hold works as in the large and old finder: noted under the lock, waited for
                // without it.
                hold = answers->holdTidy;
            }
            if (hold) job->enter(0);
            std::lock_guard guard(answers->lock);
            return answers->emptyFolders;
        };
        // This finder neither records its call nor waits; holdTidy acts on the empty folder search
        // alone.
        core.brokenShortcuts = [answers = answers](const OrletCore::FileTree&, const std::string&,
                                                   const OrletCore::SafetyPolicy&) {
            std::lock_guard guard(answers->lock);
            return answers->brokenShortcuts;
        };
        core.duplicates = [answers = answers, job = duplicatesJob, progress = duplicateProgress](
                              std::uint64_t, const OrletCore::FileTree&, const std::string&,
                              const OrletCore::DuplicateFinder::Progress& report,
                              const OrletCore::DuplicateFinder::IsCancelled&) {
            bool hold = false;
            {
                std::lock_guard guard(answers->lock);
                ++answers->duplicateSearches;
                hold = answers->holdDuplicates;
            }
            // This read takes no lock, so the progress should be set before the search starts.
            if (*progress) report(**progress);
            if (hold) job->enter(0);
            std::lock_guard guard(answers->lock);
            return answers->duplicates;
        };
        // Runs after the fakes are in place, so a test can replace any of them as well as the rest
        // of the environment.
        if (adjust) adjust(environment);
        model = std::make_unique<AppModel>(std::move(environment));
        settle();
    }

    ~CleanupModel()
    {
        // A held finder sits in enter until it is released, so all three jobs are let go before
        // the model is destroyed.
        largeOldJob->releaseAll();
        tidyJob->releaseAll();
        duplicatesJob->releaseAll();
        model.reset();
        settle(0.02);
    }

    const std::string& home() const { return model->home(); }

    // Gives the model a tree of the home folder through a finished scan.
    void finishScan(const std::vector<OrletTest::TreeEntry>& entries = {{"a.bin", 4096}})
    {
        // The fake environment's log must hold this scan's completion by the time startScan
        // returns, since the last entry is taken next without waiting.
        model->startScan(home());
        const auto completion = [&] {
            std::lock_guard guard(fake.log->lock);
            return fake.log->scanCompletions.back();
        }();
        // Called on a copy with the log's lock already released, so whatever the completion sets
        // off can take that lock again.
        completion(OrletCore::ScanResult{OrletTest::makeTree(home(), entries), false, {}, {}, 0});
        // A failed ASSERT here leaves only this helper, and the calling test goes on. The same
        // holds for the load methods below.
        ASSERT_TRUE(waitUntil([&] { return model->tree() != nullptr; }));
    }

    void setLargeOld(std::vector<OrletCore::LargeOldQuery::Row> rows)
    {
        // Replaces the whole list. A search that has already returned keeps its old rows, so the
        // job has to run again to show the new ones.
        std::lock_guard guard(answers->lock);
        answers->largeOld = std::move(rows);
    }
    void setTidy(std::vector<OrletCore::EmptyFolderFinder::Row> folders,
                 std::vector<OrletCore::BrokenShortcutFinder::Row> shortcuts)
    {
        std::lock_guard guard(answers->lock);
        answers->emptyFolders = std::move(folders);
        answers->brokenShortcuts = std::move(shortcuts);
    }
    void setDuplicates(std::vector<OrletCore::DuplicateGroup> groups)
    {
        std::lock_guard guard(answers->lock);
        answers->duplicates = std::move(groups);
    }
    std::vector<OrletCore::LargeOldQuery> largeOldQueries()
    {
        // Answers a copy, which the test can go through while later searches add to the original.
        std::lock_guard guard(answers->lock);
        return answers->largeOldQueries;
    }
    std::vector<std::optional<double>> tidyAges()
    {
        std::lock_guard guard(answers->lock);
        return answers->tidyAges;
    }

    // Runs the jobs and waits for their rows.
    void loadLargeOld()
    {
        // Not for use while holdLargeOld is set: the job would wait for a release that comes only
        // after this call, and the wait would fail.
        model->refreshLargeOld(true);
        ASSERT_TRUE(waitUntil([&] { return !model->largeOldRunning(); }));
    }
    void loadTidy()
    {
        // One refresh is expected to bring both the empty folders and the broken shortcuts, the
        // two lists that setTidy fills.
        model->refreshTidy(true);
        ASSERT_TRUE(waitUntil([&] { return !model->tidyRunning(); }));
    }
    void loadDuplicates()
    {
        model->findDuplicates();
        ASSERT_TRUE(waitUntil([&] { return !model->duplicatesRunning(); }));
    }

    // The identifiers of the request the confirmation sheet would show; empty without one.
    std::vector<std::string> requestedIDs() const
    {
        std::vector<std::string> ids;
        if (model->confirmRequest())
            for (const auto& item : model->confirmRequest()->items) ids.push_back(item.id);
        return ids;
    }
};

// Records of the finders, with the fields the screens show.
inline OrletCore::DeletionItem item(OrletCore::DeletionModule module, const std::string& path,
                                    std::optional<std::string> blockedReason = std::nullopt)
{
    OrletCore::DeletionItem made;
    // Made by the same function the program offers, so a test can compare requestedIDs with
    // identifiers it builds from a module and a path.
    made.id = OrletCore::DeletionItem::identifier(module, path);
    made.module = module;
    // The part after the last slash: "/Users/ann/a.bin" gives "a.bin". Without a slash, rfind
    // answers npos, adding 1 wraps to 0, and the whole path is the title.
    made.title = path.substr(path.rfind('/') + 1);
    made.url = path;
    made.blockedReason = std::move(blockedReason);
    return made;
}

inline std::chrono::system_clock::time_point day(int year, unsigned month, unsigned dayOfMonth)
{
    // Midnight UTC at the start of that day.
    return std::chrono::sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(dayOfMonth));
}

inline OrletCore::LargeOldQuery::Row largeOldRow(const std::string& path, std::uint64_t bytes,
                                                 std::optional<std::string> blockedReason = std::nullopt)
{
    OrletCore::LargeOldQuery::Row row;
    row.item = item(OrletCore::DeletionModule::largeOld, path, std::move(blockedReason));
    row.bytes = bytes;
    // Video whatever the path's extension is; a test that needs another kind changes the row
    // afterwards.
    row.kind = OrletCore::FileKind::video;
    row.lastUsed = {day(2025, 3, 4), OrletCore::LastUsed::Source::lastOpened};
    return row;
}

inline OrletCore::EmptyFolderFinder::Row emptyFolderRow(const std::string& path, std::int64_t nested = 1,
                                                        std::optional<std::string> blockedReason = std::nullopt)
{
    OrletCore::EmptyFolderFinder::Row row;
    row.item = item(OrletCore::DeletionModule::emptyFolders, path, std::move(blockedReason));
    row.nestedCount = nested;
    // The size follows the count, 4096 bytes a folder: 3 nested folders give 12288. The count must
    // not be negative, as the cast would turn it into a huge number.
    row.bytes = 4096 * static_cast<std::uint64_t>(nested);
    row.modified = day(2024, 11, 20);
    return row;
}

// Three optional strings follow the path, so a blocked reason without a last path needs
// std::nullopt before it. The note goes on the item, the last path on the row.
inline OrletCore::BrokenShortcutFinder::Row shortcutRow(const std::string& path,
                                                        std::optional<std::string> lastPath = std::nullopt,
                                                        std::optional<std::string> blockedReason = std::nullopt,
                                                        std::optional<std::string> note = std::nullopt)
{
    OrletCore::BrokenShortcutFinder::Row row;
    row.item = item(OrletCore::DeletionModule::brokenShortcuts, path, std::move(blockedReason));
    row.item.note = std::move(note);
    row.lastPath = std::move(lastPath);
    return row;
}

// A group of copies of `bytes` each; the first path is the suggested keep unless one is named.
inline OrletCore::DuplicateGroup duplicateGroup(std::uint64_t bytes, const std::vector<std::string>& paths,
                                                std::string keep = "")
{
    OrletCore::DuplicateGroup group;
    group.bytes = bytes;
    for (const std::string& path : paths) {
        OrletCore::DuplicateFile file;
        file.path = path;
        file.modified = day(2025, 6, 7) + std::chrono::hours(14) + std::chrono::minutes(5);
        // Only the size of the stamp is filled in here; onDisk replaces the whole stamp with that
        // of a real file.
        file.stamp.size = bytes;
        group.files.push_back(file);
    }
    // Without a named keep the list of paths must not be empty. A named one is taken as it is, not
    // checked against the paths.
    group.suggestedKeep = keep.empty() ? paths.front() : keep;
    return group;
}

// The same group with its copies written to the disk, so the safety policy finds each as it was
// stamped.
inline OrletCore::DuplicateGroup onDisk(OrletCore::DuplicateGroup group, const OrletTest::TempDir& home)
{
    for (OrletCore::DuplicateFile& file : group.files) {
        // Cuts the home folder and its slash off: with home "/tmp/h", "/tmp/h/Docs/a" becomes
        // "Docs/a". Each copy's path therefore has to lie under home.
        const std::string relative = file.path.substr(home.path().size() + 1);
        // Each copy gets the same 16 bytes whatever size the group states, so group.bytes can
        // differ from the size on the disk.
        home.writeFile(relative, std::string(16, 'x'));
        // Stamped after the write, as writing would change the file again; value() throws when no
        // stamp could be taken.
        file.stamp = OrletCore::FileStamp::of(file.path).value();
    }
    return group;
}

} // namespace VeltraneOrletTest
