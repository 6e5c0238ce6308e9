#pragma once

#include "VeltraneOrlet/model/AppEnvironment.hpp"

#include "OrletCore/deletion/DeletionReport.hpp"
#include "OrletCore/journal/JournalRecords.hpp"

#include <vector>

// Saves a deletion report or journal entries as a file the user places: Markdown to read, JSON
// for other tools. The name is suggested, the place asked of the desktop, the text rendered only
// once the user chose a place, and the file written whole or not at all. Main thread only; each
// call returns once the file is written or the user cancelled.
namespace VeltraneOrlet::Exporter {

enum class Format { markdown, json };

// Suggests "orlet-report-" and the UTC day the report finished, e.g. "orlet-report-2026-12-18.md".
void exportReport(const AppEnvironment& environment, const OrletCore::DeletionReport& report, Format format);

// Suggests "orlet-journal-" and the UTC day of the export.
void exportJournal(const AppEnvironment& environment, const OrletCore::JournalRecords& entries,
                   Format format);

} // namespace VeltraneOrlet::Exporter
