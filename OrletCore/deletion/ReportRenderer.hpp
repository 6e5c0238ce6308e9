#pragma once

#include "OrletCore/deletion/DeletionReport.hpp"
#include "OrletCore/journal/JournalEntry.hpp"

#include <optional>
#include <string>
#include <vector>

// Reports of trash sessions and the journal as documents a person keeps: Markdown for reading,
// JSON for other tools. JSON exports are pretty printed with sorted keys, ISO 8601 dates in UTC
// and every "/" written as "\/" (unlike journal lines, which write it plainly).
namespace OrletCore::ReportRenderer {

// Markdown, UTF-8, ending in one line feed. Titles, reasons, notes and paths go in as they are,
// except that bytes that are not UTF-8 read as U+FFFD.
std::string markdown(const DeletionReport& report);
std::string markdown(const std::vector<JournalEntry>& entries);

// The report as one object, the entries as one array in the given order; bytes that are not
// UTF-8 are written as U+FFFD. Nothing only when the JSON cannot be written at all.
std::optional<std::string> json(const DeletionReport& report);
std::optional<std::string> json(const std::vector<JournalEntry>& entries);

} // namespace OrletCore::ReportRenderer
