#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace OrletCore::platform {

// How a file's bytes will be read, told to the kernel so its readahead fits: a few small pieces
// (readahead off), or a stream from start to end.
enum class ReadPattern { random, sequential };

// A file opened to read its bytes, with what fstat says of the opened file.
struct OpenedFile {
    int descriptor = -1;
    std::uint64_t device = 0; // the same encoding as st_dev from lstat
    std::uint64_t inode = 0;
    std::uint64_t size = 0;   // a negative length counts as 0
    bool isRegular = false;
};

// Opens the file at `path` for reading: never follows a symbolic link in the last component,
// never waits on a FIFO or device, and leaves the file's access time alone where the system
// permits it (opened again without that wish where it is refused). Nothing when it cannot be
// opened or examined.
std::optional<OpenedFile> openForReading(const std::string& path, ReadPattern pattern);

// Reads from `offset` until `into` is full or the file ends, whatever pieces the kernel hands
// back: the count read (less than asked only at the end of the file). Nothing on a read error.
std::optional<std::size_t> readAt(int descriptor, std::uint64_t offset, std::span<char> into);

// Closes a descriptor; an error when closing is of no interest to a reader.
void closeFile(int descriptor);

// How many descriptors this process may hold open at once (its soft limit).
std::size_t openFileLimit();

} // namespace OrletCore::platform
