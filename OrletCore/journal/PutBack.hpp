#pragma once

#include "OrletCore/journal/JournalEntry.hpp"
#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/journal/PutBackResult.hpp"
#include "OrletCore/journal/RestoreOperations.hpp"
#include "OrletCore/safety/AllowedRoot.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OrletCore {

// Moves items that a trash session moved to the Trash back to where they came from, using only
// what the journal recorded. Before anything moves it checks that the journal is private to the
// user, that the item in the Trash is still the very file that was moved (its identity and birth
// time, and what its info file says) and lies in a Trash folder, that its old place is free and
// its old folder unchanged, that the safety policy accepts the destination, and that the journal
// can be written. Every outcome but a failed write test is journaled as a new entry that refers to
// the "trashed" one, so an item stays restorable until a "restored" entry says otherwise. An item
// already back in its place, as a put back cut short after its move leaves it (or the desktop's
// Trash put it back), is journaled as put back without moving anything.
//
// A plain value: copies share the journal store and the restore operations. Runs on the calling
// thread; the journal's lock is held only inside the store's own calls, never during a move.
class PutBack {
public:
    // The sentences of refusals and failures.
    static constexpr std::string_view nothingToPutBack = "Nothing to put back";
    static constexpr std::string_view noLongerInTrash = "No longer in the Trash (emptied or moved)";
    static constexpr std::string_view differentFile = "The item in the Trash is a different file";
    static constexpr std::string_view notInTrashFolder = "Not in a Trash folder";
    static constexpr std::string_view placeTaken = "Something already exists at the original location";
    static constexpr std::string_view folderMoved = "The original folder no longer exists or moved";
    static constexpr std::string_view journalUnwritable = "Could not write the journal, so nothing was put back";
    // The same, when what failed is that the disk has no room left for the journal's entry.
    static constexpr std::string_view journalFull =
        "Could not write the journal because the disk is full, so nothing was put back";
    // Ends the trust problem of the journal or the Trash ("The journal folder … belongs to another
    // user").
    static constexpr std::string_view untrustedSuffix = ", so nothing was put back";
    static constexpr std::string_view moveFailedPrefix = "Could not put it back: ";
    static constexpr std::string_view restoredButNotJournaled = "Put back, but the journal could not be written";
    // The answer for an item that a put back cut short between its move and its entry left back
    // in its place: it is journaled as put back then.
    static constexpr std::string_view alreadyBack = "Already back in its place; the journal now says so";

    // Without `trashFolders`, the one Trash folder is the home Trash's files/ folder of the
    // policy's home folder.
    PutBack(SafetyPolicy policy, std::shared_ptr<JournalStore> journal,
            std::shared_ptr<const RestoreOperations> restore,
            std::optional<std::vector<std::string>> trashFolders = std::nullopt);

    const SafetyPolicy& policy() const { return policy_; }
    const std::shared_ptr<JournalStore>& journal() const { return journal_; }
    const std::shared_ptr<const RestoreOperations>& restore() const { return restore_; }
    const std::vector<std::string>& trashFolders() const { return trashFolders_; }

    // Puts back the first restorable entry with this id; nothing, and nothing written, when no
    // restorable entry has it.
    std::optional<PutBackResult> putBackEntry(const std::string& id) const;

    // Puts back every restorable entry of the session, the most recently journaled first; the
    // results come in that order. One refusal or failure does not stop the others.
    std::vector<PutBackResult> putBackSession(const std::string& sessionID) const;

    // Puts back one journaled entry.
    PutBackResult putBack(const JournalEntry& entry) const;

    // Why the entry must not be put back now, or nothing.
    std::optional<std::string> reasonNotToRestore(const JournalEntry& entry) const;

    // The placement rule under which a destination is judged, worked out from the destination
    // alone: a bundle in an application folder, a direct child of a leftover folder, or else a
    // home item.
    AllowedRoot rootForDestination(const std::string& path) const;

private:
    // Whether the item of `entry` is no longer in the Trash but back at its original place: the
    // very file that moved, by its identity and its birth time, which the entry must hold.
    bool isBackInPlace(const JournalEntry& entry) const;

    // Journals the outcome of putting `referred` back; true when the entry was written.
    bool record(const JournalEntry& referred, JournalEntry::Result result,
                const std::optional<std::string>& reason) const;

    SafetyPolicy policy_;
    std::shared_ptr<JournalStore> journal_;
    std::shared_ptr<const RestoreOperations> restore_;
    std::vector<std::string> trashFolders_;
};

} // namespace OrletCore
