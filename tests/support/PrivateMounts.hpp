#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace OrletTest {

// True when a child process can get a mount namespace of its own here (root, or a user namespace
// that allows it); tests that mount skip otherwise.
bool canMakePrivateMounts();

// Moves the calling process into a mount namespace of its own, whose mounts no other process
// sees and which go when it ends. For death-test children, which then mount what they need.
bool enterPrivateMounts();

// For a test that runs in a child process of its own, in mounts of its own: says on standard
// error what went wrong, for the test's output, and answers the status the child then ends with.
int failedInChild(const std::string& what);

// Mounts an empty tmpfs of `bytes` bytes at the folder: a small file system to fill up.
bool mountSmallTmpfs(const std::string& folder, std::size_t bytes);

// Mounts a new ext4 file system of `bytes` bytes, in the image file `image`, at the folder through
// a loop device, by default with no blocks kept for root, so the room it offers is the same for
// every user; else with that share of its blocks, in percent, kept for root. False where
// mkfs.ext4, loop devices or mounting are not to be had; the loop device goes with the mount.
bool mountSmallExt4(const std::string& folder, const std::string& image, std::size_t bytes, int keptForRoot = 0);

// Whether a child process here can mount a small ext4 file system with mountSmallExt4.
bool canMountSmallExt4();

// The file systems that copy what they rewrite (btrfs) or set room aside for each change of a
// folder (xfs), as their mkfs tools make them by default.
enum class ImageFileSystem { btrfs, xfs };
const char* nameOf(ImageFileSystem kind);

// Mounts a new file system of `kind`, in the image file `image`, at the folder through a loop
// device. Its size is the least its mkfs tool makes, 128 MiB (btrfs) or 300 MiB (xfs); the image
// is sparse, and fillUntilRoomIs allocates its large file rather than writing it. False where the
// mkfs tool, loop devices or mounting are not to be had; the loop device goes with the mount.
bool mountImage(ImageFileSystem kind, const std::string& folder, const std::string& image);

// Whether a child process here can mount a file system of `kind` with mountImage.
bool canMountImage(ImageFileSystem kind);

// The room the folder's file system offers to ordinary users, in bytes.
std::uint64_t roomOffered(const std::string& folder);
// The room it has, for root too, in bytes.
std::uint64_t roomFree(const std::string& folder);

// Fills the folder's file system, with files in `folder` named "filler…", until the room it
// offers is at most `bytes` and less than one block below. False when it cannot get there.
bool fillUntilRoomIs(const std::string& folder, std::uint64_t bytes);

} // namespace OrletTest
