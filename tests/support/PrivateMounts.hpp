#pragma once

#include "tests/support/RunProgram.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Mounts a new file system of `type` ("ext4", "btrfs", "xfs") of `bytes` bytes, made by mkfs.TYPE
// with `mkfsOptions`, in the image file `image`, at the folder through a loop device. False where
// the mkfs program, loop devices or mounting are not to be had; the loop device goes with the mount.
bool mountLoopImage(const std::string& type, const std::string& folder, const std::string& image, std::size_t bytes,
                    const std::vector<std::string>& mkfsOptions);

// Room enough for a loop image of any of ext4, btrfs and xfs (which takes no less than 300 MiB).
// The image file is sparse: it takes on the disk only what the file system writes.
inline constexpr std::size_t loopImageBytes = std::size_t{320} << 20;

// What became of a test body run on a file system of its own (onLoopImage).
struct LoopImageRun {
    std::string unavailable; // why no such file system could be had here: the test is skipped then
    std::string failure;     // what the body found wrong; empty when everything held
};

// Runs `body` in a child process with mounts of its own, on a new file system of `type` (made by
// mkfs.TYPE with its defaults, `loopImageBytes` large) mounted at a fresh folder through a loop
// device: `body` gets the folder and answers what went wrong, or "" when everything held. The
// mount and the loop device go with the child. Unavailable without root, loop devices, the mkfs
// program or a kernel that mounts the type.
LoopImageRun onLoopImage(const std::string& type, const std::function<std::string(const std::string& folder)>& body);

// onLoopImage on each of the file systems that share extents, btrfs and xfs: what the body found
// wrong on each that could be had ("" where everything held). One that could not be had is left
// out, and why is said on standard error; with neither, `unavailable` says why.
struct SharingRuns {
    std::map<std::string, std::string> failures;
    std::string unavailable;
};
SharingRuns onBtrfsAndXfs(const std::function<std::string(const std::string& folder)>& body);

// Copies the file `original` twice, as `cp` does: to `reflinked` sharing its blocks
// (--reflink=always, which only a file system that shares extents can do) and to `plain` with
// blocks of its own (--reflink=never); then flushes everything to the disk. "" when both copies
// were made, else what failed.
std::string copyWithAndWithoutSharing(const std::string& original, const std::string& reflinked,
                                      const std::string& plain);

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

// Mounts an overlay at the folder `merged` that shows `lower` under `upper`, with `work` (an empty
// folder on upper's file system) as its work folder. False where overlays cannot be mounted here.
bool mountOverlay(const std::string& lower, const std::string& upper, const std::string& work,
                  const std::string& merged);

// A FUSE file system that shows the folder `source` at the folder `at` (bindfs, run in the
// foreground by the test) while the object lives; `mounted()` is false where bindfs, FUSE or the
// right to mount it is not to be had here. Mounts where the test process is (no namespace of its
// own is needed, so it works for any user that may mount FUSE) and unmounts when it goes.
class FuseMirror {
public:
    FuseMirror(const std::string& source, const std::string& at);
    ~FuseMirror();
    FuseMirror(const FuseMirror&) = delete;
    FuseMirror& operator=(const FuseMirror&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::string at_;
    std::unique_ptr<BackgroundProgram> daemon_;
    bool mounted_ = false;
};

} // namespace OrletTest
