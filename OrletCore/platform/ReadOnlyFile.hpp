#pragma once

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/FileStatus.hpp"
#include "OrletCore/platform/Result.hpp"

#include <cstddef>
#include <string>

namespace OrletCore::platform {

// How a file's bytes will be read, told to the kernel so its readahead fits: a few small pieces
// (readahead off), or a stream from start to end.
enum class ReadPattern { random, sequential };

// A file opened to read its bytes, with what fstat says of the opened file.
struct ReadableFile {
    FileDescriptor descriptor;
    FileStatus status;
};

// Opens the file at `path` for reading (`readRange` reads it) through `openForReading`, so its
// access time stays as it was where the system permits it: never follows a symbolic link in the
// last component and never waits on a FIFO or device. The answer carries the opened file's status,
// so the caller can check that it is the file it expects.
Result<ReadableFile> openWithStatus(const std::string& path, ReadPattern pattern);

// How many descriptors this process may hold open at once (its soft limit).
std::size_t openFileLimit();

} // namespace OrletCore::platform
