#include "OrletCore/platform/DirectorySource.hpp"

#include "OrletCore/support/PathComponents.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/FolderWithoutLinks.hpp"
#include "OrletCore/platform/Realpath.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace OrletCore::platform {
namespace {

constexpr std::size_t bufferBytes = 256 * 1024;
constexpr unsigned statxFields =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;

// The record getdents64 fills.
struct LinuxDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// A record's name, read within the record: its length is rounded up to 8 bytes past the name's
// terminating zero, so that zero lies in its last 8 bytes.
std::string_view nameOf(const LinuxDirent64& record)
{
    const std::size_t room = record.d_reclen - offsetof(LinuxDirent64, d_name);
    const std::size_t skip = room > 8 ? room - 8 : 0;
    const char* const name = record.d_name;
    if (const void* end = std::memchr(name + skip, 0, room - skip))
        return {name, static_cast<std::size_t>(static_cast<const char*>(end) - name)};
    return {name, ::strnlen(name, room)};
}

ItemStatus statusOf(const struct statx& info)
{
    ItemStatus s;
    if (info.stx_mask & STATX_TYPE) {
        if (S_ISDIR(info.stx_mode)) s.type = EntryType::directory;
        else if (S_ISLNK(info.stx_mode)) s.type = EntryType::symlink;
    }
    if (info.stx_mask & STATX_MTIME) s.modifiedSeconds = info.stx_mtime.tv_sec;
    if (info.stx_mask & STATX_INO) s.inode = info.stx_ino;
    if (info.stx_mask & STATX_NLINK) s.linkCount = info.stx_nlink;
    if (info.stx_mask & STATX_SIZE) s.size = static_cast<std::int64_t>(info.stx_size);
    if (info.stx_mask & STATX_BLOCKS) s.allocated = info.stx_blocks * 512;
    // The same number stat reports as st_dev.
    s.device = static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
    s.mountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                  (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return s;
}

// Folders kept open by all readers together stay well below the process's descriptor limit.
std::atomic<long> heldFolders{0};

long maxHeldFolders()
{
    static const long limit = [] {
        struct rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return 1024L;
        return std::min(static_cast<long>(files.rlim_cur / 4), 1024L);
    }();
    return limit;
}

} // namespace

class HeldFolder {
public:
    explicit HeldFolder(int fd) : fd_(fd) {}
    ~HeldFolder()
    {
        ::close(fd_);
        heldFolders.fetch_sub(1, std::memory_order_relaxed);
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

namespace {

// Listing buffers outlive their readers and serve the next ones. Giving one back unmaps it, and
// each unmapping makes the kernel interrupt every processor that runs this process: as a walk's
// workers ended together, that took over a millisecond.
class ListingBuffers {
public:
    using Buffer = std::unique_ptr<std::uint64_t[]>; // 8-byte aligned, as the records are

    static Buffer take()
    {
        ListingBuffers& pool = shared();
        {
            const std::lock_guard lock(pool.mutex_);
            if (!pool.spare_.empty()) {
                Buffer buffer = std::move(pool.spare_.back());
                pool.spare_.pop_back();
                return buffer;
            }
        }
        return Buffer(new std::uint64_t[bufferBytes / 8]);
    }

    static void give(Buffer buffer)
    {
        ListingBuffers& pool = shared();
        const std::lock_guard lock(pool.mutex_);
        if (pool.spare_.size() < keptBuffers) pool.spare_.push_back(std::move(buffer));
    }

private:
    static constexpr std::size_t keptBuffers = 64;

    // Never destroyed, so that a reader may still end while the process does.
    static ListingBuffers& shared()
    {
        static ListingBuffers* const pool = new ListingBuffers;
        return *pool;
    }

    std::mutex mutex_;
    std::vector<Buffer> spare_;
};

class LinuxReader final : public DirectoryReader {
public:
    LinuxReader() : buffer_(ListingBuffers::take()) { batch_.reserve(entriesPerBatch); }
    ~LinuxReader() override
    {
        close();
        ListingBuffers::give(std::move(buffer_));
    }

    Result<Opened> open(const std::string& path, const FolderHandle& parent) override
    {
        close();
        if (parent) {
            const std::string name(PathComponents::lastComponent(path));
            fd_ = ::openat(parent->fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } else {
            Result<FileDescriptor> folder = openFolderWithoutLinks(path, FolderAccess::listing);
            if (!folder) return folder.error();
            fd_ = folder->release();
        }
        if (fd_ < 0) return lastError();
        Opened opened;
        struct stat info{};
        if (::fstat(fd_, &info) == 0) opened.device = static_cast<std::uint64_t>(info.st_dev);
        return opened;
    }

    Batch read() override
    {
        batch_.clear();
        char* const bytes = reinterpret_cast<char*>(buffer_.get());
        while (batch_.empty()) {
            if (at_ == filled_) {
                const long n = ::syscall(SYS_getdents64, fd_, bytes, bufferBytes);
                if (n < 0) return {{}, true};
                if (n == 0) return {};
                filled_ = n;
                at_ = 0;
            }
            // A listing is handed on a few entries at a time, so that the walker queues the
            // folders among them while the rest are still being examined.
            while (at_ < filled_ && batch_.size() < entriesPerBatch) {
                const auto* record = reinterpret_cast<const LinuxDirent64*>(bytes + at_);
                at_ += record->d_reclen;
                const char* name = record->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                DirectoryEntry& entry = batch_.emplace_back();
                entry.name = nameOf(*record);
                // Filled in whole by a call that succeeds, and not read after one that fails.
                struct statx info;
                if (::statx(fd_, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, statxFields,
                            &info) != 0) {
                    entry.error = true;
                } else {
                    entry.status = statusOf(info);
                }
            }
        }
        return {batch_, false};
    }

    FolderHandle hold() override
    {
        if (!held_ && fd_ >= 0) {
            if (heldFolders.fetch_add(1, std::memory_order_relaxed) >= maxHeldFolders()) {
                heldFolders.fetch_sub(1, std::memory_order_relaxed);
                return nullptr;
            }
            held_ = std::make_shared<const HeldFolder>(fd_);
        }
        return held_;
    }

    void close() override
    {
        if (held_) held_.reset(); // the descriptor now closes with the last folder opened from it
        else if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        at_ = filled_ = 0;
    }

private:
    static constexpr std::size_t entriesPerBatch = 128;

    ListingBuffers::Buffer buffer_;
    std::vector<DirectoryEntry> batch_;
    long filled_ = 0; // bytes of records in the buffer
    long at_ = 0;     // the next record
    int fd_ = -1;
    FolderHandle held_; // owns fd_ once held
};

class LiveSource final : public DirectorySource {
public:
    std::optional<std::string> resolve(const std::string& path) const override { return platform::realpath(path); }

    std::optional<ItemStatus> examine(const std::string& path) const override
    {
        struct statx info{};
        if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, statxFields, &info) != 0)
            return std::nullopt;
        return statusOf(info);
    }

    // Linux has no cloud placeholders to keep from downloading.
    std::unique_ptr<DirectoryReader> makeReader() const override { return std::make_unique<LinuxReader>(); }
};

} // namespace

const DirectorySource& DirectorySource::live()
{
    static const LiveSource source;
    return source;
}

} // namespace OrletCore::platform
