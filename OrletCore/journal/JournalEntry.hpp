#pragma once

#include "OrletCore/paths/FileStamp.hpp"
#include "OrletCore/safety/DeletionModule.hpp"
#include "OrletCore/safety/AllowedRoot.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OrletCore {

// One thing that happened to one item: it was moved to the Trash, skipped, put back, or putting
// it back failed. Each entry is written once as one journal line and never changed; a later event
// about the same item is a new entry whose `refersTo` names the first one. The field names are
// the JSON keys.
struct JournalEntry {
    enum class Result { trashed, skipped, restored, restoreFailed };

    // What was found at `trashPath` right after the move.
    struct TrashedIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;   // the length the file system reports, also for a folder
        bool isDirectory = false; // a real folder, never a symbolic link
        // When the item was made, in nanoseconds since 1970, where the file system records it:
        // an inode number can pass to another file at once, a birth time cannot. Entries written
        // before it was kept have none.
        std::optional<std::int64_t> birthNanos = {};

        friend bool operator==(const TrashedIdentity&, const TrashedIdentity&) = default;

        // The identity of the item at `path` whose stamp is `stamp`, with its birth time.
        static TrashedIdentity of(const FileStamp& stamp, const std::string& path);

        nlohmann::json toJson() const;
    };

    std::string id = {};        // a fresh random UUID in upper-case text, made by the writer
    std::string sessionID = {}; // the trash session; a restore entry carries its referred entry's
    std::chrono::system_clock::time_point time = {};
    DeletionModule module = DeletionModule::map;
    std::string title = {};
    std::string originalPath = {};                         // the deletion item's path
    std::optional<std::string> originalParentRealPath = {}; // the folder that held it when it moved
    std::optional<std::string> approvedRealPath = {};       // what the safety policy approved
    AllowedRoot root = AllowedRoot::homeItem;
    std::optional<std::uint64_t> bytes = {}; // bytes on disk measured right before the move
    std::string mode = "trash";              // always "trash" when written here; read as it stands
    std::optional<std::string> trashPath = {};
    std::optional<TrashedIdentity> trashedIdentity = {};
    Result result = Result::trashed;
    std::optional<std::string> reason = {}; // why it was skipped or why putting it back failed
    std::optional<std::string> note = {};
    std::optional<std::string> refersTo = {}; // on a restore entry: the id of its "trashed" entry
    std::string appVersion = currentAppVersion();

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;

    // The version of the program that writes entries: the build's version, or "dev" when the
    // build gives none. Computed once.
    static const std::string& currentAppVersion();
    static std::string appVersionFrom(std::string_view buildVersion);

    // Results are stored by raw name, equal to the case names; an unknown name gives nothing.
    static std::string_view rawName(Result result);
    static std::optional<Result> resultFromRawName(std::string_view name);

    // Whether the entry records a move to the Trash with what putting it back needs: where the
    // item went and what it was when it arrived.
    bool recordsWhatToPutBack() const { return result == Result::trashed && trashPath && trashedIdentity; }

    // The entry that journals putting the "trashed" entry `referred` back, or failing to: a fresh
    // id, the time now, `result` and `reason`, and `refersTo` the referred entry's id; its session,
    // module, title, original path and folder, root, bytes and place in the Trash are the referred
    // entry's.
    static JournalEntry outcomeOf(const JournalEntry& referred, Result result,
                                  std::optional<std::string> reason = std::nullopt);

    // One object with a member per present field; absent optional fields are left out.
    nlohmann::json toJson() const;

    // How a text is read. Both answer the same for every text: `quick` reads lines as this
    // program writes them with a parser of its own and hands anything unusual to the general
    // JSON parser, which `general` uses for everything.
    enum class Parser { quick, general };

    // Reads one JSON text holding one entry object. Nothing unless all ten required keys are
    // there with the right types, `module`, `root` and `result` hold known raw names, `time` is a
    // date-time without a fraction of a second and a `trashedIdentity` holds all four of its
    // required keys (`birthNanos` may be missing or null).
    // Optional keys that are missing or null read as absent; unknown keys are ignored; of a key
    // written twice the last one counts. Unsigned fields take only whole, non-negative numbers.
    static std::optional<JournalEntry> fromJsonText(std::string_view text, Parser parser = Parser::quick);
};

} // namespace OrletCore
