/*
 * Writes session reports and the journal as Markdown or JSON. The Markdown side fills a line
 * builder that gathers raw bytes and repairs the encoding once, when the text is taken; the JSON
 * side builds values and leaves the layout to a shared pretty printer. The journal is regrouped by
 * session before it is written as Markdown, with groups that point into the caller's entries
 * instead of copying them.
 */
#include "OrletCore/deletion/ReportRenderer.hpp"

#include "OrletCore/paths/ByteFormat.hpp"
#include "OrletCore/support/Json.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>

namespace OrletCore::ReportRenderer {
namespace {

constexpr std::string_view dash = " \u2014 ";

std::string decimal(std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so 24 are enough. to_chars
    // writes no terminating null, hence the string is built from the end pointer.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// A document built line by line; every line ends in a line feed.
class Lines {
public:
    void add(std::string_view line)
    {
        text_ += line;
        text_ += '\n';
    }

    // A list item: its first line, ending in a Markdown line break, then the path in backquotes.
    void addItem(std::string_view first, std::string_view path)
    {
        text_ += first;
        // Two spaces before the line feed make the Markdown line break; the two after it indent
        // the path so that it stays in the list item.
        text_ += "  \n  `";
        text_ += path;
        text_ += "`\n";
    }

    // The document as UTF-8: bytes of a name that are not UTF-8 read as U+FFFD.
    std::string take() { return Text::decodeLossy(text_); }

private:
    std::string text_;
};

} // namespace

std::string markdown(const DeletionReport& report)
{
    Lines lines;
    lines.add("# Veltrane Pellum \u2014 Deletion report");
    lines.add("");
    lines.add("- Date: " + Json::dateText(report.finishedAt));
    lines.add("- " + report.headline());
    lines.add("- " + std::string(DeletionReport::trashNote));
    // The notices below are tested independently, so one report can show several of them.
    if (report.cancelled) lines.add("- Cancelled before all items ran.");
    if (report.stoppedForMismatch) lines.add("- Stopped: an item in the Trash did not match the approved item.");
    if (report.journalFailed) lines.add("- Stopped: the journal could not be written.");
    if (report.uncheckedProcesses > 0)
        lines.add("- Could not check " + decimal(report.uncheckedProcesses) + " system processes for open files.");
    if (report.uncheckedOutsideSandbox)
        lines.add("- Could not check the processes outside this program's sandbox for open files.");

    lines.add("");
    lines.add("## Moved to Trash (" + decimal(static_cast<std::int64_t>(report.moved.size())) + ")");
    lines.add("");
    for (const auto& moved : report.moved) {
        std::string first = "- " + moved.title;
        first += dash;
        first += ByteFormat::string(moved.bytes);
        if (moved.note) first += " (" + *moved.note + ")";
        lines.addItem(first, moved.path);
    }
    if (report.moved.empty()) lines.add("_Nothing._");

    lines.add("");
    lines.add("## Skipped (" + decimal(static_cast<std::int64_t>(report.skipped.size())) + ")");
    lines.add("");
    for (const auto& skipped : report.skipped) {
        std::string first = "- " + skipped.title;
        first += dash;
        first += skipped.reason;
        lines.addItem(first, skipped.path);
    }
    if (report.skipped.empty()) lines.add("_Nothing._");
    return lines.take();
}

std::string markdown(const std::vector<JournalEntry>& entries)
{
    Lines lines;
    lines.add("# Veltrane Pellum \u2014 Journal");
    lines.add("");
    if (entries.empty()) {
        lines.add("_No entries._");
        return lines.take();
    }

    // The sessions in order of first appearance, each with its entries in list order; then
    // ordered by the time of each session's first entry, ties kept in order of appearance.
    std::vector<std::vector<const JournalEntry*>> groups;
    // The keys are views of the entries' own text and the groups hold pointers to the entries, so
    // the caller's list must stay unchanged until the document is built.
    std::unordered_map<std::string_view, std::size_t> groupOf;
    for (const JournalEntry& entry : entries) {
        // groups.size() is the index a new group is about to get. Sessions A, B, A give the
        // indices 0, 1, 0, so the first group holds entries one and three and the second holds
        // entry two.
        const auto [found, isNew] = groupOf.try_emplace(entry.sessionID, groups.size());
        if (isNew) groups.emplace_back();
        groups[found->second].push_back(&entry);
    }
    // A group is created together with its first entry, so front() has something to return here
    // and below.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.front()->time < b.front()->time; });

    for (const auto& group : groups) {
        lines.add("## " + Json::dateText(group.front()->time));
        lines.add("");
        for (const JournalEntry* entry : group) {
            std::string first = "- **";
            first += JournalEntry::rawName(entry->result);
            first += "** ";
            first += entry->title;
            // Presence is tested, not the value, so a stored size of 0 is still printed.
            if (entry->bytes) {
                first += dash;
                first += ByteFormat::string(*entry->bytes);
            }
            if (entry->reason) {
                first += dash;
                first += *entry->reason;
            }
            lines.addItem(first, entry->originalPath);
        }
        lines.add("");
    }
    return lines.take();
}

std::optional<std::string> json(const DeletionReport& report)
{
    return Json::writePretty(report.toJson());
}

std::optional<std::string> json(const std::vector<JournalEntry>& entries)
{
    // Starts as an array so that an empty journal is written as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const JournalEntry& entry : entries) list.push_back(entry.toJson());
    return Json::writePretty(list);
}

} // namespace OrletCore::ReportRenderer
