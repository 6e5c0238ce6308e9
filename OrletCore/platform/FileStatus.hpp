#pragma once

#include "OrletCore/platform/Result.hpp"

#include <cstdint>
#include <string>

namespace OrletCore::platform {

enum class FileType : std::uint8_t { regular, directory, symlink, other };

// What the file system says about one item (stat and its relatives).
struct FileStatus {
    FileType type = FileType::other;
    std::uint64_t device = 0;   // the st_dev encoding
    std::uint64_t inode = 0;
    std::int64_t size = 0;      // the length as reported; may be negative where a file system says so
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    // The last change of the item or its status: every write moves it on, and no user can set it back.
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    std::uint64_t linkCount = 0;

    bool isDirectory() const { return type == FileType::directory; }
    bool isSymlink() const { return type == FileType::symlink; }
    bool isRegular() const { return type == FileType::regular; }
};

// The item itself, a symbolic link in the last component not followed (lstat).
Result<FileStatus> linkStatus(const std::string& path);

// The item an open descriptor refers to (fstat).
Result<FileStatus> openedStatus(int fd);

// The item a path leads to, every symbolic link followed (stat).
Result<FileStatus> followedStatus(const std::string& path);

// The path leads to an item, links followed (access with F_OK).
bool exists(const std::string& path);

// Whether the path lies on the kernel's process file system (proc).
bool isProcFileSystem(const std::string& path);

// Whether the calling user can open the file for reading now; the open never blocks.
bool canOpenForReading(const std::string& path);

// Whether the calling user can list the folder to its end.
bool canListFolder(const std::string& path);

} // namespace OrletCore::platform
