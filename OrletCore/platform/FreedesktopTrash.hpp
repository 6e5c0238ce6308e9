#pragma once

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/TrashFolder.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace OrletCore::platform {

// Moving items into the home Trash the way every Linux file manager reads it: each item in
// files/NAME with its original path and deletion date in info/NAME.trashinfo.
//
// An item is only ever renamed, never copied, and never replaces anything: the name is reserved
// by linking its info file, written in full and flushed under no name of its own, to
// NAME.trashinfo (which fails when the name is taken), the item is renamed into files/ without
// replacing (where the file system cannot rename so, the item stays where it is), and a taken
// name moves on to the next free one ("notes 2.txt", "notes 3.txt", …).
// An item on another device than the Trash stays where it is. The folder that holds the item is
// opened without following any symbolic link on the way, and the item's identity is compared
// with the expected one right before the rename and again on arrival: something swapped in
// meanwhile goes straight back where it came from. The Trash folder, files/ and info/ must be
// private to the user (see trustProblem), or nothing moves in or out.
class FreedesktopTrash {
public:
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    struct Result {
        std::optional<std::string> location; // files/NAME, when the item moved
        std::error_code error;               // the failing step's error otherwise
        std::string description;             // the failure as a sentence for the user
        // Something other than the checked item was renamed into the Trash in the moment after
        // the last check. It was sent back where it came from; where that failed, it stays in the
        // Trash with its info file, which says where it came from.
        bool foreignItemMoved = false;
    };

    // Descriptions of the failures that have no errno text of their own.
    static constexpr std::string_view symlinkOnTheWay = "A folder on the way is a symbolic link";
    static constexpr std::string_view notTheCheckedItem = "The item changed after it was checked";
    // The file system refuses a rename that never replaces anything (EINVAL), and the item stays.
    static constexpr std::string_view cannotRenameWithoutReplacing =
        "This file system cannot move an item to the Trash without the risk of replacing one";

    // What an info file says about the item beside it.
    struct Info {
        std::string path; // Path=, decoded
        std::chrono::system_clock::time_point deletedAt; // DeletionDate=, read as local time
    };

    // Called between the last check of an item and its rename (tests swap items in that window).
    using BeforeRename = std::function<void()>;

    explicit FreedesktopTrash(TrashFolder folder) : folder_(std::move(folder)) {}
    static FreedesktopTrash ofHome(const std::string& home) { return FreedesktopTrash(TrashFolder::ofHome(home)); }

    const TrashFolder& folder() const { return folder_; }

    // The info file of a later move of one item, written and flushed ahead of it under no name:
    // the move links it instead of writing and flushing one then. Unused, it leaves nothing.
    class PreparedInfo {
    public:
        const std::string& path() const { return path_; }

    private:
        friend class FreedesktopTrash;
        PreparedInfo(std::string path, FileDescriptor file) : path_(std::move(path)), file_(std::move(file)) {}

        std::string path_; // the item's path as the info file gives it
        FileDescriptor file_;
    };

    // Writes the info file for a move of the absolute `path` ahead of it, dated `deletedAt`.
    // Nothing when the Trash's info/ folder is not there yet or cannot hold a file without a name;
    // the move then writes its own. Touches neither the item nor any name in the Trash.
    std::optional<PreparedInfo> prepareInfo(const std::string& path, std::chrono::system_clock::time_point deletedAt) const;

    // Moves the item at the absolute `path`, which must hold no symbolic link, into the Trash.
    // With `expected`, the item must still have that device and inode. `deletedAt` becomes the
    // info file's DeletionDate in local time, unless a `prepared` info file for this path says
    // its own. The Trash folders are made (0700) when missing.
    Result moveToTrash(const std::string& path, const std::optional<Identity>& expected,
                       std::chrono::system_clock::time_point deletedAt, const BeforeRename& beforeRename = {},
                       const PreparedInfo* prepared = nullptr) const;

    // Moves an item out of a Trash, from files/NAME back to the absolute `destination`, whose folder
    // is opened without following any symbolic link on the way (a link there fails with ELOOP), by a
    // rename that never replaces anything: whatever appeared at the destination stays and the move
    // fails with EEXIST. Never copies, so an item on another device than the destination stays
    // where it is (EXDEV). The item must have the `expected` device and inode right before the
    // rename and on arrival; something else that moved is moved back at once and the move fails
    // (ESTALE). After the move the item's info/NAME.trashinfo beside files/ is removed, so no other
    // program lists the item as trashed any more. `location` is the destination when the item moved.
    static Result moveOutOfTrash(const std::string& trashedPath, const std::string& destination,
                                 const Identity& expected, const BeforeRename& beforeRename = {});

    // Why the Trash that holds a trashed item (files/NAME: the Trash folder above files/, and its
    // files/ and info/) must not be used, as a sentence naming the folder and the problem, or
    // nothing. An item that does not lie in a files/ folder has only its own folder checked.
    static std::optional<std::string> trustProblemOf(const std::string& trashedPath);

    // The info file of a trashed item (files/NAME gives info/NAME.trashinfo beside files/), read
    // without following a link; nothing when it is missing or lacks its path or its date.
    static std::optional<Info> infoOf(const std::string& trashedPath);

    // Removes the info file of an item that is no longer in the Trash, as a move out of it cut
    // short before its last step leaves it: only when nothing lies at files/NAME and the info file
    // names one of `paths` as where the item came from, in a Trash private to the user. True when
    // it was removed.
    static bool removeInfoOfGone(const std::string& trashedPath, const std::vector<std::string>& paths);

    // The info file's text: "[Trash Info]", "Path=" and the percent-encoded path, "DeletionDate="
    // and YYYY-MM-DDThh:mm:ss in local time, each line ending in a line feed.
    static std::string infoText(std::string_view path, std::chrono::system_clock::time_point deletedAt);

    // Every byte but the unreserved characters of a URI (letters, digits, "-", ".", "_", "~") and
    // "/" as "%XX" with upper-case hexadecimal digits.
    static std::string percentEncoded(std::string_view path);

    // The name tried at the `attempt`th try (1 for the first): the item's own name, then with
    // " 2", " 3", … before a file's extension. The stem is shortened, never inside a UTF-8
    // sequence, so that NAME.trashinfo fits the file system's 255-byte limit.
    static std::string candidateName(std::string_view name, unsigned attempt, bool isDirectory);

    static constexpr std::size_t maxNameBytes = 255 - std::string_view(".trashinfo").size();

private:
    TrashFolder folder_;
};

} // namespace OrletCore::platform
