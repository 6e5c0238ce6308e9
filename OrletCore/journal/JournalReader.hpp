#pragma once

#include "OrletCore/journal/JournalEntry.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace OrletCore::JournalReader {

// Every entry of the journal at `path` that decodes, in file order. The bytes are read under
// `lock`, which is released before the lines are decoded; a large journal is read and decoded by
// several threads. A missing or unreadable file, or anything but a regular file at the path (a
// symbolic link is not followed), reads as empty.
std::vector<JournalEntry> read(const std::string& path, std::mutex& lock);

} // namespace OrletCore::JournalReader
