#include "OrletCore/platform/AppendOnlyFile.hpp"

#include "OrletCore/platform/ExtentMap.hpp"
#include "OrletCore/platform/MountedVolumes.hpp"
#include "OrletCore/support/PathComponents.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace OrletCore::platform {
namespace {

// Cuts the file back to `length`, which gives back the room allocated past it too, and allocates
// again what lay past it up to `keepUntil`. Whatever became of it, the failure that called for it
// stands.
void cutBackKeeping(int fd, std::uint64_t length, std::uint64_t keepUntil)
{
    cutBack(fd, length);
    if (keepUntil > length)
        (void)uninterrupted([&] {
            return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(length),
                               static_cast<off_t>(keepUntil - length));
        });
}

// Where the blocks allocated from the file's end on, without a gap, end, as the file system's map
// of the file's blocks shows them: past the file's own end where room was allocated ahead there, by
// this program or by an earlier run of it. Nothing where the file system keeps no map (tmpfs): the
// count of a file's blocks says nothing of where they lie, and seeking for data or holes stops at
// the file's end.
std::optional<std::uint64_t> mappedFrom(int fd, const struct stat& info)
{
    const auto end = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t reached = end;
    const bool read = forEachExtent(fd, end, SIZE_MAX, [&](const Extent& extent) {
        if (extent.logical > reached) return false; // a gap
        reached = std::max(reached, extent.logical + extent.length);
        return true;
    });
    if (!read && reached == end) return std::nullopt;
    return reached;
}

// Whether `held` is room this program reserved past the end of the file of `info`.
bool isHeldHere(const struct stat& info, const std::optional<AppendOnlyFile::Reservation>& held)
{
    return held && held->device == info.st_dev && held->inode == info.st_ino &&
           static_cast<std::uint64_t>(info.st_size) <= held->end;
}

// Where the room held past the end of the file of `info` ends: that of `held` while it is room in
// this file, as far as the `mapped` blocks show it still allocated (another program may have cut
// the file back or punched a hole in it meanwhile), else where the mapped blocks end. Where there is
// no map, only `held` counts, which the allocation that made sure of it checked; room found past
// the end is not counted.
std::uint64_t heldUntil(const struct stat& info, const std::optional<AppendOnlyFile::Reservation>& held,
                        const std::optional<std::uint64_t>& mapped)
{
    if (isHeldHere(info, held)) return mapped ? std::min(held->end, *mapped) : held->end;
    return mapped.value_or(static_cast<std::uint64_t>(info.st_size));
}

std::uint64_t heldUntil(int fd, const struct stat& info, const std::optional<AppendOnlyFile::Reservation>& held)
{
    return heldUntil(info, held, mappedFrom(fd, info));
}

// Makes an empty file one that its file system rewrites in place. btrfs copies every block it
// rewrites to a new one by default, so the part-filled last block of a journal on a full disk could
// not be written again: the room held past the end is of no use for that. Only an empty file can
// be made so; elsewhere, or where it fails, the file stays as it is.
void writeInPlace(int fd)
{
    struct statfs volume{};
    if (::fstatfs(fd, &volume) != 0 || volume.f_type != BTRFS_SUPER_MAGIC) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags & FS_NOCOW_FL) != 0) return;
    flags |= FS_NOCOW_FL;
    (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
}

// Makes a new directory entry durable. File systems that cannot sync a folder say EINVAL.
std::error_code syncFolder(const std::string& folder)
{
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return lastError();
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return lastError();
    return {};
}

std::error_code isFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) ? std::error_code{} : std::make_error_code(std::errc::not_a_directory);
}

// True when the file is empty or ends in a line feed.
Result<bool> endsWithLineFeed(int fd, std::uint64_t size)
{
    if (size == 0) return true;
    char last = 0;
    const Result<std::size_t> read = readRange(fd, size - 1, {&last, 1});
    if (!read) return read.error();
    if (*read != 1) return std::make_error_code(std::errc::io_error);
    return last == '\n';
}

} // namespace

std::string folderOf(const std::string& path)
{
    std::string folder = PathComponents::parent(path);
    return folder.empty() ? std::string(".") : folder;
}

std::error_code makeFolders(const std::string& folder, std::uint32_t mode)
{
    struct stat info{};
    if (::stat(folder.c_str(), &info) == 0) return isFolder(info);
    if (errno != ENOENT) return lastError();

    const std::string parent = folderOf(folder);
    if (parent != folder) {
        if (const std::error_code failed = makeFolders(parent, 0777)) return failed;
    }
    if (::mkdir(folder.c_str(), static_cast<mode_t>(mode)) != 0) {
        if (errno != EEXIST) return lastError();
        // Made by someone else meanwhile; it must be a folder all the same.
        if (::stat(folder.c_str(), &info) != 0) return lastError();
        return isFolder(info);
    }
    return syncFolder(parent);
}

Result<AppendOnlyFile> AppendOnlyFile::open(const std::string& path, std::uint32_t newFileMode)
{
    constexpr int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool created = false;
    FileDescriptor fd(::open(path.c_str(), flags));
    if (!fd && errno == ENOENT) {
        fd.reset(::open(path.c_str(), flags | O_CREAT | O_EXCL, static_cast<mode_t>(newFileMode)));
        if (fd) created = true;
        else if (errno == EEXIST) fd.reset(::open(path.c_str(), flags)); // another writer made it
    }
    if (!fd) return lastError();

    struct stat info{};
    if (::fstat(fd.get(), &info) != 0) return lastError();
    if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::invalid_argument);
    if (info.st_size == 0) writeInPlace(fd.get());
    if (created) {
        // The creation mask may have taken bits away; a new file gets exactly the mode asked for.
        if (::fchmod(fd.get(), static_cast<mode_t>(newFileMode)) != 0) return lastError();
        if (const std::error_code failed = syncFolder(folderOf(path))) return failed;
    }
    return AppendOnlyFile(std::move(fd));
}

std::error_code AppendOnlyFile::lock()
{
    if (uninterrupted([&] { return ::flock(fd_.get(), LOCK_EX); }) != 0) return lastError();
    return {};
}

Result<std::optional<AppendOnlyFile::Reservation>> AppendOnlyFile::reserve(std::uint64_t needed, std::uint64_t margin,
                                                                           const std::optional<Reservation>& held)
{
    struct stat info{};
    if (::fstat(fd_.get(), &info) != 0) return lastError();
    const auto end = static_cast<std::uint64_t>(info.st_size);
    const std::optional<std::uint64_t> mapped = mappedFrom(fd_.get(), info);
    const std::uint64_t kept = heldUntil(info, held, mapped);
    const Reservation keptNow{info.st_dev, info.st_ino, kept};

    // With a map, the new room is allocated from where the room held ends, so an allocation that
    // fails leaves that room alone where the file system takes back what a failed allocation got.
    // Without one, it is allocated from the end: that takes nothing where the blocks are there
    // already, and fills any hole in them, so the allocation itself says whether the room is there.
    // Where a failed allocation keeps what it got (ext4), cutting the file back to its own length
    // gives that back and the room held is allocated again.
    const std::uint64_t from = mapped ? kept : end;
    const auto allocate = [&](std::uint64_t bytes) -> std::error_code {
        if (end + bytes <= from) return {};
        const std::uint64_t more = end + bytes - from;
        if (uninterrupted([&] {
                return ::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(more));
            }) == 0)
            return {};
        const std::error_code failed = lastError();
        if (failed == std::errc::operation_not_supported || failed == std::errc::function_not_supported) return failed;
        struct stat after{};
        if (::fstat(fd_.get(), &after) != 0 || after.st_blocks > info.st_blocks)
            cutBackKeeping(fd_.get(), static_cast<std::uint64_t>(info.st_size), kept);
        return failed;
    };
    const auto unsupported = [](std::error_code failed) {
        return failed == std::errc::operation_not_supported || failed == std::errc::function_not_supported;
    };
    if (kept - end >= needed) {
        if (mapped) return std::optional(keptNow);
        if (const std::error_code failed = allocate(needed)) {
            if (unsupported(failed)) return std::optional<Reservation>();
            return failed;
        }
        return std::optional(keptNow);
    }

    // Only the allocation tells whether the room is there: the room the disk offers says nothing
    // of the blocks kept for the administrator, which a program run as root may take, and some
    // file systems offer none at all. It only spares asking for a margin that cannot fit.
    const Result<std::uint64_t> offered = roomOffered();
    const bool marginFits = margin > 0 && !(offered && end + needed + margin - kept > *offered);
    std::uint64_t room = marginFits ? needed + margin : needed;
    std::error_code failed = allocate(room);
    if (failed == std::errc::no_space_on_device && room > needed) {
        room = needed;
        failed = allocate(room);
    }
    if (unsupported(failed)) return std::optional<Reservation>();
    if (failed) return failed;
    return std::optional(Reservation{info.st_dev, info.st_ino, end + room});
}

Result<std::optional<AppendOnlyFile::Reservation>> AppendOnlyFile::giveBack(std::uint64_t blocks, std::uint64_t keep,
                                                                            const std::optional<Reservation>& held)
{
    struct stat info{};
    if (::fstat(fd_.get(), &info) != 0) return lastError();
    const auto end = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t kept = heldUntil(fd_.get(), info, held);
    const std::uint64_t block = blockSize();
    // The room ends somewhere in a block: what lies past the `blocks` blocks before that one is
    // given back.
    const std::uint64_t roomEnd = (kept + block - 1) / block * block;
    const std::uint64_t given = std::min(roomEnd, blocks * block);
    const std::uint64_t left = std::max(end + keep, roomEnd - given);
    if (left >= kept) return held;
    cutBackKeeping(fd_.get(), static_cast<std::uint64_t>(info.st_size), left);
    return std::optional(Reservation{info.st_dev, info.st_ino, left});
}

std::uint64_t AppendOnlyFile::blocksTouchedBy(std::uint64_t bytes) const
{
    struct stat info{};
    if (::fstat(fd_.get(), &info) != 0) return 1;
    const std::uint64_t block = blockSize();
    const std::uint64_t from = static_cast<std::uint64_t>(info.st_size) / block * block;
    return (static_cast<std::uint64_t>(info.st_size) + bytes + block - 1 - from) / block;
}

std::uint64_t AppendOnlyFile::blockSize() const
{
    struct statvfs disk{};
    if (uninterrupted([&] { return ::fstatvfs(fd_.get(), &disk); }) != 0) return 4096;
    return std::max<std::uint64_t>(disk.f_bsize, 1);
}

std::uint64_t AppendOnlyFile::roomForAName() const
{
    struct statfs volume{};
    if (uninterrupted([&] { return ::fstatfs(fd_.get(), &volume); }) != 0) return 0;
    // An overlay writes to the file system of its upper folder, and asks for its room.
    struct stat info{};
    if (volume.f_type == OVERLAYFS_SUPER_MAGIC && ::fstat(fd_.get(), &info) == 0)
        if (const auto upper = overlayUpperFolder(static_cast<std::uint64_t>(info.st_dev))) {
            struct statfs below{};
            if (::statfs(upper->c_str(), &below) == 0) volume = below;
        }
    const auto block = std::max<std::uint64_t>(static_cast<std::uint64_t>(volume.f_bsize), 1);
    switch (volume.f_type) {
    case TMPFS_MAGIC:
        return 0; // its folders take no blocks
    case XFS_SUPER_MAGIC:
        // A folder of a few names lies inside its inode; the name after them needs a block of
        // names, and the rename sets aside, while it runs, what the deepest split of the folder
        // and of its map of blocks could take: 63 blocks of 4 KiB with the default folder blocks
        // (measured), more where folders were made with larger blocks, up to the room kept.
        return 64 * std::max<std::uint64_t>(block, 4096);
    default:
        return 2 * block; // a new block of names, and one more where the folder's index grows
    }
}

Result<std::uint64_t> AppendOnlyFile::roomOffered() const
{
    struct statvfs info{};
    if (uninterrupted([&] { return ::fstatvfs(fd_.get(), &info); }) != 0) return lastError();
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::error_code AppendOnlyFile::appendLines(std::string_view bytes, const std::optional<Reservation>& held)
{
    struct stat info{};
    if (::fstat(fd_.get(), &info) != 0) return lastError();
    const off_t start = info.st_size;

    const Result<bool> terminated = endsWithLineFeed(fd_.get(), static_cast<std::uint64_t>(start));
    if (!terminated) return terminated.error();

    std::string buffer;
    if (!*terminated && !bytes.starts_with('\n')) {
        buffer.reserve(bytes.size() + 1);
        buffer += '\n';
        buffer += bytes;
        bytes = buffer;
    }

    // Taken before the write, which may allocate blocks of its own before it fails.
    const std::uint64_t kept = heldUntil(fd_.get(), info, held);
    std::error_code failed = writeAll(fd_.get(), bytes);
    if (!failed && ::fsync(fd_.get()) != 0) failed = lastError();
    if (failed) cutBackKeeping(fd_.get(), static_cast<std::uint64_t>(start), kept);
    return failed;
}

Result<OpenedFile> openRegularFile(const std::string& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) return lastError();
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0) return lastError();
    if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::invalid_argument);
    return OpenedFile{std::move(fd), info.st_size < 0 ? 0 : static_cast<std::uint64_t>(info.st_size),
                      static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace OrletCore::platform
