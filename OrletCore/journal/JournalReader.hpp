#pragma once

#include "OrletCore/journal/JournalEntry.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace OrletCore::JournalReader {

// Where a read of the journal stopped, with enough of the bytes before it to tell later whether
// the file still holds them.
struct Position {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t end = 0; // just past the last line feed read
    std::string head;      // the file's first bytes, up to `window`
    std::string tail;      // the bytes right before `end`, up to `window`
};

// How much of the bytes already read a later read compares at either end.
constexpr std::size_t window = 4096;

struct Read {
    // False when no regular file could be read at the path: it reads as empty.
    bool readable = false;
    // The lines are those after the position read from; otherwise they are the whole file's.
    bool continued = false;
    Position position;
    // The lines ending in a line feed that decode, in file order, in pieces one after another.
    std::vector<std::vector<JournalEntry>> lines;
    std::optional<JournalEntry> last; // the piece after the last line feed, when it decodes
};

// The most threads a read takes.
constexpr unsigned maxReaders = 16;

// Reads the journal at `path`: from `from` on when the file is the one read then (the same file
// and at least as long) and still holds the same bytes at its start and right before `from`;
// otherwise from its start. The bytes are read under `lock`, which is released before the lines
// are decoded; many bytes are read and decoded by several threads, `readers` at most (the calling
// thread is one of them). Anything but a regular file at the path (a symbolic link is not
// followed), or one that cannot be opened, is not readable.
Read read(const std::string& path, std::mutex& lock, const std::optional<Position>& from,
          unsigned readers = maxReaders);

} // namespace OrletCore::JournalReader
