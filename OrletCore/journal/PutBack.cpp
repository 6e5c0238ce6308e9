#include "OrletCore/journal/PutBack.hpp"

#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/FileStatus.hpp"
#include "OrletCore/platform/FileTimes.hpp"
#include "OrletCore/platform/FreedesktopTrash.hpp"
#include "OrletCore/platform/ProcessEnd.hpp"
#include "OrletCore/platform/TrashFolder.hpp"
#include "OrletCore/support/PathComponents.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace OrletCore {
namespace {

// How far an info file's date may lie from its entry's time: the info file is written right
// before the move, the entry right after it, each to the second.
constexpr std::chrono::seconds infoDateSlack{10};

// The real visible path, or the path unchanged when it cannot be resolved.
std::string realVisibleOr(const std::string& path)
{
    return PathCanonicalizer::shared().canonical(path).value_or(path);
}

// Anything at the path: followed to its target, or a link whose target is gone.
bool somethingAt(const std::string& path)
{
    return platform::exists(path) || FileStamp::of(path).has_value();
}

} // namespace

PutBack::PutBack(SafetyPolicy policy, std::shared_ptr<JournalStore> journal,
                 std::shared_ptr<const RestoreOperations> restore,
                 std::optional<std::vector<std::string>> trashFolders)
    : policy_(std::move(policy)), journal_(std::move(journal)), restore_(std::move(restore))
{
    trashFolders_ = trashFolders ? std::move(*trashFolders)
                                 : std::vector<std::string>{platform::TrashFolder::ofHome(policy_.homePath()).files};
}

std::optional<PutBackResult> PutBack::putBackEntry(const std::string& id) const
{
    const std::optional<JournalEntry> entry = journal_->restorableEntry(id);
    if (!entry) return std::nullopt;
    return putBack(*entry);
}

std::vector<PutBackResult> PutBack::putBackSession(const std::string& sessionID) const
{
    const std::vector<JournalEntry> entries = journal_->restorableInSession(sessionID);
    std::vector<PutBackResult> results;
    results.reserve(entries.size());
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) results.push_back(putBack(*entry));
    return results;
}

PutBackResult PutBack::putBack(const JournalEntry& entry) const
{
    PutBackResult result{.title = entry.title, .path = entry.originalPath};

    // A journal that others can change may hold entries they wrote: nothing is read from it, moved
    // or written to it then.
    if (auto problem = journal_->trustProblem()) {
        result.reason = *problem + std::string(untrustedSuffix);
        return result;
    }

    // A put back cut short between its move and its entry left the item back in its place.
    if (isBackInPlace(entry)) {
        result.restored = true;
        result.reason = std::string(record(entry, JournalEntry::Result::restored, std::nullopt) ? alreadyBack
                                                                                               : restoredButNotJournaled);
        std::vector<std::string> paths{entry.originalPath};
        if (entry.approvedRealPath) paths.push_back(*entry.approvedRealPath);
        (void)platform::FreedesktopTrash::removeInfoOfGone(*entry.trashPath, paths);
        return result;
    }

    if (auto reason = reasonNotToRestore(entry)) {
        (void)record(entry, JournalEntry::Result::restoreFailed, reason);
        result.reason = std::move(reason);
        return result;
    }

    // Room for what putting the item back writes, which the journal keeps for an item that moved
    // through it: the way back needs no more room on the disk than that.
    if (const std::error_code unwritable = journal_->preflight(JournalStore::putBackRoom(entry), entry.id)) {
        result.reason = std::string(unwritable == std::errc::no_space_on_device ? journalFull : journalUnwritable);
        return result;
    }

    // Into the folder as it was checked, named by its real path, which holds no symbolic link: a
    // folder on the way swapped for a link since then makes the move fail instead of redirecting it.
    const std::string destination = PathComponents::appending(*entry.originalParentRealPath,
                                                              PathComponents::lastComponent(entry.originalPath));
    const FileIdentity expected{entry.trashedIdentity->device, entry.trashedIdentity->inode};
    // From the move back to its journal line the process's end waits: the item is in the Trash, or
    // back in its place with its line.
    const platform::ProcessEnd::WholeStep whole;
    std::error_code error = restore_->move(*entry.trashPath, destination, expected);
    // Its name may need a new block of the folder, where other names took its place meanwhile or
    // the folder gave its blocks back, and the rename may set aside more while it runs: on a full
    // disk the journal lends it room it keeps, a block and then twice as many each time, all but
    // what the entry after the move takes. The info file removed with the move gives a block back,
    // and the room the rename set aside but did not use comes back when it ends.
    for (std::uint64_t blocks = 1; error == std::errc::no_space_on_device &&
                                   journal_->lendBlocks(entry.trashedIdentity->device, blocks,
                                                        JournalStore::putBackRoom(entry));
         blocks *= 2)
        error = restore_->move(*entry.trashPath, destination, expected);
    if (error) {
        // ESTALE: what lay there, or what arrived, was another file (which went straight back).
        const bool swapped = error == std::error_code(ESTALE, std::system_category());
        std::string reason = std::string(moveFailedPrefix) +
                             (swapped ? std::string(platform::FreedesktopTrash::notTheCheckedItem) : error.message());
        (void)record(entry, JournalEntry::Result::restoreFailed, reason);
        result.reason = std::move(reason);
        return result;
    }

    result.restored = true;
    if (!record(entry, JournalEntry::Result::restored, std::nullopt))
        result.reason = std::string(restoredButNotJournaled);
    return result;
}

std::optional<std::string> PutBack::reasonNotToRestore(const JournalEntry& entry) const
{
    if (!entry.recordsWhatToPutBack()) return std::string(nothingToPutBack);
    const std::string& trashPath = *entry.trashPath;
    const JournalEntry::TrashedIdentity& moved = *entry.trashedIdentity;
    if (auto problem = platform::FreedesktopTrash::trustProblemOf(trashPath))
        return *problem + std::string(untrustedSuffix);

    const auto stamp = FileStamp::of(trashPath);
    if (!stamp) return std::string(noLongerInTrash);

    // A folder's length changes with what it holds, and a modification time with a mere touch.
    const bool same = stamp->identity.device == moved.device && stamp->identity.inode == moved.inode &&
                      stamp->isDirectory == moved.isDirectory && (moved.isDirectory || stamp->size == moved.size);
    if (!same) return std::string(differentFile);
    // Inode numbers are handed out again at once, and the Trash is shared with other programs:
    // where the file system keeps birth times, the item must have the one it had when it moved.
    // An entry written before that was kept knows only its own time, in whole seconds: an item
    // born in or after that second is taken for another file.
    const auto birth = platform::birthNanos(trashPath);
    if (moved.birthNanos && birth && *birth) {
        if (**birth != *moved.birthNanos) return std::string(differentFile);
    } else if (const auto times = platform::fileTimes(trashPath);
               times && times->birth && *times->birth >= std::chrono::floor<std::chrono::seconds>(entry.time)) {
        return std::string(differentFile);
    }

    const std::string inTrash = realVisibleOr(trashPath);
    const bool inTrashFolder = std::any_of(trashFolders_.begin(), trashFolders_.end(), [&](const std::string& folder) {
        const std::string real = realVisibleOr(folder);
        return inTrash != real && RealPath::isInside(inTrash, real);
    });
    if (!inTrashFolder) return std::string(notInTrashFolder);

    // And, where no birth time is kept too, the item's info file must still say what was written
    // when it was moved: its path, and its date (allowing for the moments between the move and
    // the entry).
    const auto info = platform::FreedesktopTrash::infoOf(trashPath);
    if (!info || (info->path != entry.originalPath && info->path != entry.approvedRealPath))
        return std::string(differentFile);
    const auto writtenBefore = std::chrono::floor<std::chrono::seconds>(entry.time) - info->deletedAt;
    if (writtenBefore < -infoDateSlack || writtenBefore > infoDateSlack) return std::string(differentFile);

    if (somethingAt(entry.originalPath)) return std::string(placeTaken);

    const auto folder = PathCanonicalizer::shared().canonical(PathComponents::parent(entry.originalPath));
    if (!folder || !entry.originalParentRealPath || *folder != *entry.originalParentRealPath)
        return std::string(folderMoved);

    return policy_.restoreDestinationReason(entry.originalPath, rootForDestination(entry.originalPath));
}

bool PutBack::isBackInPlace(const JournalEntry& entry) const
{
    if (!entry.recordsWhatToPutBack() || !entry.originalParentRealPath || !entry.trashedIdentity->birthNanos)
        return false;
    const JournalEntry::TrashedIdentity& moved = *entry.trashedIdentity;
    const auto isMoved = [&](const std::optional<FileStamp>& stamp) {
        return stamp && stamp->identity.device == moved.device && stamp->identity.inode == moved.inode &&
               stamp->isDirectory == moved.isDirectory;
    };
    // Where the move out of the Trash puts it: the folder as it was checked, named by its real path.
    const std::string place = PathComponents::appending(*entry.originalParentRealPath,
                                                        PathComponents::lastComponent(entry.originalPath));
    if (!isMoved(FileStamp::of(place)) || isMoved(FileStamp::of(*entry.trashPath))) return false;
    // Inode numbers are handed out again at once: the very file has the birth time it had when it
    // moved. Its length and times may have changed since it came back.
    const auto birth = platform::birthNanos(place);
    return birth && *birth && **birth == *moved.birthNanos;
}

AllowedRoot PutBack::rootForDestination(const std::string& path) const
{
    const std::string folder = realVisibleOr(PathComponents::parent(path));
    const std::string above = PathComponents::parent(folder);
    const auto& applicationFolders = policy_.applicationFolders();
    const auto isApplicationFolder = [&](const std::string& candidate) {
        return std::find(applicationFolders.begin(), applicationFolders.end(), candidate) != applicationFolders.end();
    };
    if (PathComponents::trimmed(path).ends_with(".app") && (isApplicationFolder(folder) || isApplicationFolder(above)))
        return AllowedRoot::applicationBundle;
    for (const std::string_view leftover : SafetyPolicy::leftoverFolders)
        if (folder == PathComponents::appending(policy_.homePath(), "Library/" + std::string(leftover)))
            return AllowedRoot::leftover;
    return AllowedRoot::homeItem;
}

bool PutBack::record(const JournalEntry& referred, JournalEntry::Result result,
                     const std::optional<std::string>& reason) const
{
    const std::error_code failed = journal_->append(JournalEntry::outcomeOf(referred, result, reason));
    return !failed;
}

} // namespace OrletCore
