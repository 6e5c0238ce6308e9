// The yardstick for a scan: the least a parallel walk can do through this interface. Threads share a
// queue of folders; each opens its folder, lists it with getdents64 and asks statx about every entry
// (the walker's mask and flags), queuing the subfolders on the same device. Nothing is kept.
//
//   tool_bare_walk ROOT [--workers N]
//
// Prints the entries (the root included) and the files' allocated bytes. The worker count defaults
// to the walker's own.
#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/scanning/Walker.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr unsigned statxFields =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;
// A symlink is examined as itself, not its target, an automount point isn't triggered, and a
// network filesystem may answer from cached attributes.
constexpr int statxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
constexpr std::size_t bufferBytes = 64 * 1024;

// Mirrors the record getdents64 writes. The name runs on past the one declared byte to its
// terminating null, so d_reclen, not sizeof, gives the distance to the next record.
struct Dirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

struct Shared {
    std::mutex mutex;
    std::condition_variable available;
    std::vector<std::string> queue;
    // Folders taken from the queue whose subfolders aren't queued yet. Guarded by the mutex, like
    // the queue; an empty queue means the walk is over only when this is 0 too.
    int active = 0;
    dev_t device = 0;
    std::atomic<std::uint64_t> entries{1};
    std::atomic<std::uint64_t> bytes{0};
};

void listFolder(Shared& s, const std::string& path, char* buffer, std::vector<std::string>& found,
                std::uint64_t& entries, std::uint64_t& bytes)
{
    // A folder that can't be opened, or that has become a symlink, adds nothing here; its own
    // entry was already counted when its parent was listed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, bufferBytes);
        // Zero is the end of the folder and a negative result an error; either way the counts so
        // far stand.
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* record = reinterpret_cast<const Dirent64*>(buffer + at);
            // Step on before the checks below, since each continue would otherwise read the same
            // record forever.
            at += record->d_reclen;
            const char* name = record->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            struct statx info{};
            if (::statx(fd, name, statxFlags, statxFields, &info) != 0) continue;
            ++entries;
            if (S_ISDIR(info.stx_mode)) {
                // A folder on another device is counted as an entry but never entered.
                if (makedev(info.stx_dev_major, info.stx_dev_minor) != s.device) continue;
                // Below "/" the prefix is empty, so "usr" gives "/usr" and not "//usr".
                std::string child = path == "/" ? std::string() : path;
                child += '/';
                child += name;
                found.push_back(std::move(child));
            } else {
                // statx counts blocks in units of 512 bytes, whatever the filesystem's block size:
                // 8 blocks are 4096 bytes.
                bytes += info.stx_blocks * 512;
            }
        }
    }
    ::close(fd);
}

// Each thread keeps its own buffer and totals, so the lock is held only to take a folder and to
// hand back its subfolders. The totals join the shared ones once, as the thread leaves.
void work(Shared& s)
{
    std::vector<char> buffer(bufferBytes);
    std::vector<std::string> found;
    std::uint64_t entries = 0, bytes = 0;
    std::unique_lock lock(s.mutex);
    for (;;) {
        while (s.queue.empty()) {
            if (s.active == 0) {
                s.available.notify_all();
                s.entries += entries;
                s.bytes += bytes;
                return;
            }
            s.available.wait(lock);
        }
        std::string path = std::move(s.queue.back());
        s.queue.pop_back();
        ++s.active;
        lock.unlock();
        listFolder(s, path, buffer.data(), found, entries, bytes);
        lock.lock();
        // This and the queuing below share one hold of the lock, so no thread sees zero active
        // folders while found ones are still unqueued.
        --s.active;
        for (std::string& f : found) s.queue.push_back(std::move(f));
        if (!found.empty()) s.available.notify_all();
        found.clear();
        // The last folder may have no subfolders; without this wake-up the waiting threads would
        // sleep on and the joins never return.
        if (s.queue.empty() && s.active == 0) s.available.notify_all();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tool_bare_walk ROOT [--workers N]\n");
        return 2;
    }
    const std::string root = argv[1];
    std::optional<std::int64_t> workers;
    for (int k = 2; k + 1 < argc; ++k) {
        if (std::strcmp(argv[k], "--workers") != 0) continue;
        std::int64_t n = 0;
        std::from_chars(argv[k + 1], argv[k + 1] + std::strlen(argv[k + 1]), n);
        workers = n;
    }
    const std::int64_t count =
        OrletCore::Walker::workerCount(workers, static_cast<std::int64_t>(OrletCore::platform::processorCount()));

    struct statx rootInfo{};
    if (::statx(AT_FDCWD, root.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, statxFields, &rootInfo) != 0) {
        std::fprintf(stderr, "tool_bare_walk: cannot examine %s\n", root.c_str());
        return 1;
    }
    Shared s;
    // Set before the threads start, as they read it without the lock.
    s.device = makedev(rootInfo.stx_dev_major, rootInfo.stx_dev_minor);
    s.queue.push_back(root);
    std::vector<OrletCore::platform::NamedThread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k)
        threads.emplace_back("bare.walker." + std::to_string(k), 1024 * 1024, [&s] { work(s); });
    for (auto& t : threads) t.join();
    std::printf("entries %llu bytes %llu workers %lld\n", static_cast<unsigned long long>(s.entries.load()),
                static_cast<unsigned long long>(s.bytes.load()), static_cast<long long>(count));
    return 0;
}
