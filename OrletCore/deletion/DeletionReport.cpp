/*
 * Converts a trash session's report to and from JSON and sums the bytes it moved. Writing nests
 * the lists of moved and skipped entries inside one object. Reading goes through a reader that is
 * asked once, after the last field, whether all went well, so the caller gets a whole report or
 * nothing. The entry readers follow the same pattern and are handed to the array reads.
 */
#include "OrletCore/deletion/DeletionReport.hpp"

#include "OrletCore/paths/ByteFormat.hpp"
#include "OrletCore/support/Json.hpp"

namespace OrletCore {
namespace {

nlohmann::json movedJson(const DeletionReport::Moved& moved)
{
    nlohmann::json value = {{"title", moved.title}, {"path", moved.path}, {"bytes", moved.bytes}};
    Json::setIfPresent(value, "note", moved.note);
    return value;
}

std::optional<DeletionReport::Moved> movedFromJson(const nlohmann::json& value)
{
    // The reader keeps track of failures while the fields are read, and ok() is asked after the
    // last one; until then the values in moved cannot be relied on.
    Json::ObjectReader read(value);
    DeletionReport::Moved moved{.title = read.text("title"),
                                .path = read.text("path"),
                                .bytes = read.unsignedNumber("bytes"),
                                .note = read.optionalText("note")};
    if (!read.ok()) return std::nullopt;
    return moved;
}

std::optional<DeletionReport::Skipped> skippedFromJson(const nlohmann::json& value)
{
    Json::ObjectReader read(value);
    DeletionReport::Skipped skipped{
        .title = read.text("title"), .path = read.text("path"), .reason = read.text("reason")};
    if (!read.ok()) return std::nullopt;
    return skipped;
}

} // namespace

std::uint64_t DeletionReport::movedBytes() const
{
    // An empty list gives 0; entries of 1000 and 500 bytes give 1500.
    std::uint64_t total = 0;
    for (const Moved& entry : moved) total += entry.bytes; // unsigned: wraps, never traps
    return total;
}

std::string DeletionReport::headline() const
{
    // The total is summed anew on each call, so the line follows the moved list as it stands.
    return "Moved to Trash: " + ByteFormat::string(movedBytes()) + " (measured just now).";
}

nlohmann::json DeletionReport::toJson() const
{
    // Both lists start as explicit arrays, because a default JSON value is null and a session that
    // moved nothing would then be written with null instead of [].
    nlohmann::json movedList = nlohmann::json::array();
    for (const Moved& entry : moved) movedList.push_back(movedJson(entry));
    nlohmann::json skippedList = nlohmann::json::array();
    for (const Skipped& entry : skipped)
        skippedList.push_back({{"title", entry.title}, {"path", entry.path}, {"reason", entry.reason}});
    nlohmann::json value = {{"sessionID", sessionID},
                            {"startedAt", Json::dateText(startedAt)},
                            {"finishedAt", Json::dateText(finishedAt)},
                            {"moved", std::move(movedList)},
                            {"skipped", std::move(skippedList)},
                            {"cancelled", cancelled},
                            {"stoppedForMismatch", stoppedForMismatch},
                            {"journalFailed", journalFailed},
                            {"uncheckedProcesses", uncheckedProcesses}};
    // Written only where it holds, as an optional field is left out.
    if (uncheckedOutsideSandbox) value["uncheckedOutsideSandbox"] = true;
    return value;
}

std::optional<DeletionReport> DeletionReport::fromJson(const nlohmann::json& value)
{
    Json::ObjectReader read(value);
    // The sandbox flag falls back to false when its key is missing, which mirrors toJson leaving
    // it out when false, so a written report reads back the same in that field.
    DeletionReport report{.sessionID = read.text("sessionID"),
                          .startedAt = read.date("startedAt"),
                          .finishedAt = read.date("finishedAt"),
                          .moved = read.array("moved", movedFromJson),
                          .skipped = read.array("skipped", skippedFromJson),
                          .cancelled = read.boolean("cancelled"),
                          .stoppedForMismatch = read.boolean("stoppedForMismatch"),
                          .journalFailed = read.boolean("journalFailed"),
                          .uncheckedProcesses = read.signedNumber("uncheckedProcesses"),
                          .uncheckedOutsideSandbox = read.optionalBoolean("uncheckedOutsideSandbox").value_or(false)};
    if (!read.ok()) return std::nullopt;
    return report;
}

} // namespace OrletCore
