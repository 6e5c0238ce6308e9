#pragma once

#include <string>

namespace OrletCore::platform {

inline constexpr const char* appDataFolderName = "Veltrane Orlet";
inline constexpr const char* journalFileName = "journal.jsonl";

// The program's own folder, which holds the journal: dataHome + "/Veltrane Orlet".
std::string appDataFolderIn(const std::string& dataHome);

// The journal's default location for a home folder.
std::string defaultJournalPath(const std::string& home);

} // namespace OrletCore::platform
