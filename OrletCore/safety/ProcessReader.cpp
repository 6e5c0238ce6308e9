#include "OrletCore/safety/ProcessReader.hpp"

#include "OrletCore/platform/CachedStat.hpp"
#include "OrletCore/platform/DescriptorTables.hpp"
#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/FileStatus.hpp"
#include "OrletCore/platform/PinnedProcess.hpp"
#include "OrletCore/platform/ReadOnlyFile.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace OrletCore {
namespace {

constexpr std::size_t smallProcFileBytes = 64 * 1024;

// A proc entry name that is a process or descriptor number: decimal digits, no leading zero.
template <class Number>
std::optional<Number> entryNumber(std::string_view name)
{
    if (name.empty() || name.size() > 10 || (name[0] == '0' && name.size() > 1)) return std::nullopt;
    Number value{};
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return value;
}

// The numeric entries of a folder opened for this one listing, ascending.
template <class Number>
std::optional<std::vector<Number>> numericEntries(int folderFd)
{
    const auto names = platform::readFolderEntries(folderFd);
    if (!names) return std::nullopt;
    std::vector<Number> numbers;
    for (const std::string& name : *names)
        if (const auto n = entryNumber<Number>(name)) numbers.push_back(*n);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

FileIdentity identityOf(const platform::CachedStatus& status)
{
    return {status.device, status.inode};
}

// Reads a whole entry of a process folder, which may report a size of 0 (proc files do), up to
// `limit` bytes. Nothing when it cannot be opened or its first read fails; a later failure keeps
// what was read.
std::optional<std::string> readCapped(int folder, const char* entry, std::size_t limit)
{
    const auto fd = platform::openForReadingAt(folder, entry);
    if (!fd) return std::nullopt;
    return platform::readAll(fd->get(), limit, platform::PartialRead::keeps).ok();
}

std::string_view nextField(std::string_view& rest)
{
    const std::size_t space = rest.find(' ');
    const std::string_view field = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    return field;
}

template <class Number>
bool parseNumber(std::string_view text, Number& value, int base = 10)
{
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// One line of a memory-map listing: "start-end perms offset major:minor inode   path".
std::optional<ProcessReader::VnodeRef> parseMapsLine(std::string_view line)
{
    std::string_view rest = line;
    nextField(rest); // address range
    nextField(rest); // permissions
    nextField(rest); // offset
    const std::string_view device = nextField(rest);
    const std::string_view inode = nextField(rest);
    const std::size_t pathStart = rest.find_first_not_of(' ');
    if (pathStart == std::string_view::npos || rest[pathStart] != '/') return std::nullopt;

    const std::size_t colon = device.find(':');
    unsigned major = 0, minor = 0;
    std::uint64_t ino = 0;
    if (colon == std::string_view::npos || !parseNumber(device.substr(0, colon), major, 16) ||
        !parseNumber(device.substr(colon + 1), minor, 16) || !parseNumber(inode, ino))
        return std::nullopt;
    return ProcessReader::VnodeRef{std::string(rest.substr(pathStart)), {platform::deviceNumber(major, minor), ino}};
}

// The listing shows a newline in a name as "\012" and leaves a backslash as it is, so the text
// "\012" may be either; the file's status decides.
std::string unescapeNewlines(std::string_view path)
{
    std::string result;
    result.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path.substr(i, 4) == "\\012") {
            result.push_back('\n');
            i += 3;
        } else {
            result.push_back(path[i]);
        }
    }
    return result;
}

// Settles a mapped file's path and identity against the file's own status at that path: where the
// inode matches, the status's device holds (the mapping lists a file system's own device, stat a
// subvolume's or an overlay's).
void settleMapped(ProcessReader::VnodeRef& ref)
{
    const auto settle = [&](const std::string& path) {
        const auto status = platform::cachedStatus(path, false);
        if (!status || status->inode != ref.identity.inode) return false;
        ref.identity.device = status->device;
        return true;
    };
    if (ref.path.find("\\012") != std::string::npos) {
        std::string unescaped = unescapeNewlines(ref.path);
        if (settle(unescaped)) {
            ref.path = std::move(unescaped);
            return;
        }
    }
    settle(ref.path);
}

// What a reader keeps of the descriptor folders it reads: how much it read, and which folders
// listed incompletely every time they were last read (by identity, the latest last; at most
// `mostRemembered`, the oldest forgotten first). Safe to use from a pass's threads at once.
struct FolderReads {
    static constexpr std::size_t mostRemembered = 64;

    std::atomic<std::uint64_t> listings{0};
    std::atomic<std::uint64_t> descriptors{0};

    bool neverCompleteLastTime(const FileIdentity& folder)
    {
        if (remembered_.load(std::memory_order_acquire) == 0) return false;
        const std::lock_guard lock(mutex_);
        return std::find(neverComplete_.begin(), neverComplete_.end(), folder) != neverComplete_.end();
    }

    // Remembers, or forgets, that the folder listed incompletely every time it was read just now.
    void note(const FileIdentity& folder, bool neverComplete)
    {
        if (!neverComplete && remembered_.load(std::memory_order_acquire) == 0) return;
        const std::lock_guard lock(mutex_);
        std::erase(neverComplete_, folder);
        if (neverComplete) {
            if (neverComplete_.size() == mostRemembered) neverComplete_.erase(neverComplete_.begin());
            neverComplete_.push_back(folder);
        }
        remembered_.store(neverComplete_.size(), std::memory_order_release);
    }

private:
    std::mutex mutex_;
    std::vector<FileIdentity> neverComplete_;
    std::atomic<std::size_t> remembered_{0};
};

} // namespace

// The kernel threads a pass found, each pinned by a process descriptor. The descriptors are
// kept for the life of the reader, so there are at most a quarter of the descriptors the process
// may open; the threads beyond that are read on every pass.
struct ProcessReader::KernelThreads {
    std::mutex mutex;
    std::vector<platform::PinnedProcess> pinned; // by ascending identifier
    const std::size_t most = std::min<std::size_t>(platform::openFileLimit() / 4, 1024);
};

// Which threads of each multi-threaded process were found to use the process's own descriptor
// table (its first thread's), so that a pass asks the kernel only about the threads it has not
// asked about lately. The answers are about the process whose thread folder has the identity
// kept: a later process with the same identifier has another.
struct ProcessReader::ThreadTables {
    struct Known {
        FileIdentity threadFolder;
        std::chrono::steady_clock::time_point askedAt; // the oldest answer's time
        std::vector<std::int32_t> sharing;             // ascending
    };

    std::mutex mutex;
    std::unordered_map<std::int32_t, Known> byProcess;
    std::size_t keptAfterPruning = 0;
    std::atomic<bool> kernelCompares{true}; // false once the kernel said it cannot

    static bool isFresh(const Known& known, const FileIdentity& threadFolder, std::chrono::steady_clock::time_point now)
    {
        return known.threadFolder == threadFolder && now - known.askedAt <= threadTablesKept;
    }

    // The threads known to share the process's own table; empty when nothing fresh is known.
    std::vector<std::int32_t> sharing(std::int32_t pid, const FileIdentity& threadFolder,
                                      std::chrono::steady_clock::time_point now)
    {
        const std::lock_guard lock(mutex);
        const auto known = byProcess.find(pid);
        if (known == byProcess.end() || !isFresh(known->second, threadFolder, now)) return {};
        return known->second.sharing;
    }

    // Keeps `sharing`, the threads of the process now known to share its table; answers kept
    // before for threads still among them keep their age.
    void remember(std::int32_t pid, const FileIdentity& threadFolder, std::chrono::steady_clock::time_point now,
                  std::vector<std::int32_t> sharing)
    {
        std::sort(sharing.begin(), sharing.end());
        const std::lock_guard lock(mutex);
        auto [known, added] = byProcess.try_emplace(pid);
        if (added || !isFresh(known->second, threadFolder, now)) known->second.askedAt = now;
        known->second.threadFolder = threadFolder;
        known->second.sharing = std::move(sharing);
        // The processes that ended leave their answers behind: dropped once they could be many.
        if (byProcess.size() > 2 * keptAfterPruning + 256) {
            std::erase_if(byProcess, [&](const auto& entry) { return now - entry.second.askedAt > threadTablesKept; });
            keptAfterPruning = byProcess.size();
        }
    }
};

struct ProcessReader::DescriptorFolders : FolderReads {};

ProcessReader::ProcessReader(std::string procRoot)
    : procRoot_(std::move(procRoot)),
      countsDescriptors_(platform::isProcFileSystem(procRoot_)),
      descriptorFolders_(std::make_shared<DescriptorFolders>())
{
    // Process descriptors pin, and the kernel compares, the identifiers of this system's own table
    // as the program's own calls number them.
    if (countsDescriptors_ && procRoot_ == "/proc" && platform::numbersProcessesAsCaller(procRoot_)) {
        kernelThreads_ = std::make_shared<KernelThreads>();
        threadTables_ = std::make_shared<ThreadTables>();
    }
}

bool ProcessReader::isNoSuchProcess(std::error_code error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::no_such_process;
}

const ProcessReader& ProcessReader::live()
{
    static const ProcessReader reader("/proc");
    return reader;
}

std::vector<std::int32_t> ProcessReader::allPIDs() const
{
    const auto folder = platform::openFolder(procRoot_);
    if (!folder) return {};
    auto pids = numericEntries<std::int32_t>(folder->get());
    if (!pids) return {};
    std::erase_if(*pids, [](std::int32_t pid) { return pid < 1; });
    return std::move(*pids);
}

std::vector<std::int32_t> ProcessReader::processesToRead() const
{
    return processesToRead(allPIDs());
}

std::vector<std::int32_t> ProcessReader::processesToRead(std::vector<std::int32_t> pids) const
{
    if (!kernelThreads_) return pids;
    std::vector<std::int32_t> known;
    {
        // Asked after the listing: a thread that still lives now was the one listed under its
        // identifier, which no other process can take while it lives.
        const std::lock_guard lock(kernelThreads_->mutex);
        auto& pinned = kernelThreads_->pinned;
        const std::vector<bool> ended = platform::PinnedProcess::ended(pinned);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < pinned.size(); ++i)
            if (!ended[i]) pinned[kept++] = std::move(pinned[i]);
        pinned.erase(pinned.begin() + static_cast<std::ptrdiff_t>(kept), pinned.end());
        known.reserve(pinned.size());
        for (const auto& thread : pinned) known.push_back(thread.pid());
    }
    std::erase_if(pids, [&](std::int32_t pid) { return std::binary_search(known.begin(), known.end(), pid); });
    return pids;
}

void ProcessReader::rememberIfKernelThread(const Process& process) const
{
    if (!kernelThreads_) return;
    {
        const std::lock_guard lock(kernelThreads_->mutex);
        if (kernelThreads_->pinned.size() >= kernelThreads_->most) return;
    }
    // Pinned before the held folder is read: when the folder still answers afterwards, its
    // process lived all along, so the pin holds that one.
    auto pinned = platform::PinnedProcess::open(process.pid());
    if (!pinned || !process.isKernelThread()) return;
    const std::lock_guard lock(kernelThreads_->mutex);
    auto& threads = kernelThreads_->pinned;
    const auto at = std::lower_bound(threads.begin(), threads.end(), process.pid(),
                                     [](const platform::PinnedProcess& p, std::int32_t pid) { return p.pid() < pid; });
    if (threads.size() >= kernelThreads_->most || (at != threads.end() && at->pid() == process.pid())) return;
    threads.insert(at, std::move(*pinned));
}

platform::Result<ProcessReader::Process> ProcessReader::open(std::int32_t pid) const
{
    auto folder = platform::holdFolder(procRoot_ + "/" + std::to_string(pid));
    if (!folder) return folder.error();
    return Process(pid, std::move(*folder), *this);
}

namespace {

bool closedSinceTheListing(std::error_code error)
{
    return error == std::errc::no_such_file_or_directory;
}

// The open files behind the listed descriptors, read through the descriptor folder. With `only`,
// just those on that file: a descriptor's status comes first, and only a match has its link read.
// A descriptor whose status cannot be read is read as the whole list reads it.
ProcessReader::DescriptorPass readDescriptors(int folder, const std::vector<std::uint32_t>& descriptors,
                                              const FileIdentity* only)
{
    ProcessReader::DescriptorPass pass;
    std::vector<ProcessReader::VnodeRef> files;
    files.reserve(only ? 1 : descriptors.size());
    for (const std::uint32_t descriptor : descriptors) {
        const std::string name = std::to_string(descriptor);
        std::optional<FileIdentity> identity;
        if (only) {
            const auto status = platform::cachedStatus(folder, name, true);
            if (status) {
                identity = identityOf(*status);
                if (*identity != *only) continue;
            } else if (!closedSinceTheListing(status.error())) {
                return {};
            }
        }
        auto target = platform::readLink(folder, name);
        if (!target) {
            if (!closedSinceTheListing(target.error())) return {};
            pass.vanished = true;
            continue;
        }
        // Sockets, pipes and anonymous kernel objects read as "type:[number]".
        if (!target->starts_with('/')) continue;
        if (!identity) {
            const auto status = platform::cachedStatus(folder, name, true);
            if (!status) {
                if (!closedSinceTheListing(status.error())) return {};
                pass.vanished = true;
                continue;
            }
            identity = identityOf(*status);
            if (only && *identity != *only) continue;
        }
        files.push_back({std::move(*target), *identity});
    }
    pass.files = std::move(files);
    return pass;
}

// A listing of a descriptor folder just opened. The kernel gives the number of open descriptors
// as the folder's size (since Linux 6.2; 0 before), taken here before the listing begins, with the
// folder's identity.
std::optional<ProcessReader::DescriptorListing> listingOf(int folder, bool countsDescriptors, FileIdentity& identity)
{
    ProcessReader::DescriptorListing listing;
    if (countsDescriptors) {
        const auto status = platform::openedStatus(folder);
        if (!status) return std::nullopt;
        listing.openCount = status->size < 0 ? 0 : static_cast<std::uint64_t>(status->size);
        identity = {status->device, status->inode};
    }
    auto descriptors = numericEntries<std::uint32_t>(folder);
    if (!descriptors) return std::nullopt;
    listing.descriptors = std::move(*descriptors);
    return listing;
}

// The open files listed in the descriptor folder of a process's or thread's folder, or the error
// that kept the folder from being opened.
struct Descriptors {
    std::optional<std::vector<ProcessReader::VnodeRef>> files;
    std::error_code openError;
};

Descriptors descriptorsIn(int owner, bool countsDescriptors, const FileIdentity* only, FolderReads& reads)
{
    const auto folder = platform::openFolderAt(owner, "fd");
    if (!folder) return {std::nullopt, folder.error()};
    FileIdentity identity;
    int listings = 0, complete = 0, incomplete = 0;
    const auto list = [&]() -> std::optional<ProcessReader::DescriptorListing> {
        // A folder that was never complete when last read, and is not now, waits in an open.
        if (listings == 1 && incomplete == 1 && reads.neverCompleteLastTime(identity)) return std::nullopt;
        reads.listings.fetch_add(1, std::memory_order_relaxed);
        std::optional<ProcessReader::DescriptorListing> listing;
        if (listings++ == 0) {
            listing = listingOf(folder->get(), countsDescriptors, identity);
        } else if (const auto again = platform::openFolderAt(owner, "fd")) {
            // A listing leaves its folder handle at the end, so the folder is opened anew for it.
            listing = listingOf(again->get(), countsDescriptors, identity);
        }
        if (listing) ++(listing->isComplete() ? complete : incomplete);
        return listing;
    };
    const auto read = [&](const std::vector<std::uint32_t>& descriptors) {
        reads.descriptors.fetch_add(descriptors.size(), std::memory_order_relaxed);
        return readDescriptors(folder->get(), descriptors, only);
    };
    auto files = ProcessReader::settledDescriptors(list, read);
    if (complete > 0 || incomplete > 0) reads.note(identity, complete == 0);
    return {std::move(files), {}};
}

// Whether what the folder `held` was opened for has ended: `now`, the status of the name that led
// to it, finds nothing there any more, or another item (a later process that took the identifier).
bool endedSince(int held, const platform::Result<platform::CachedStatus>& now)
{
    if (!now) return ProcessReader::isNoSuchProcess(now.error());
    const auto was = platform::openedStatus(held);
    return was && (was->device != now->device || was->inode != now->inode);
}

// The mapped files in the memory-map listing of a process's or thread's folder.
std::optional<std::vector<ProcessReader::VnodeRef>> mappedFilesIn(int owner)
{
    using VnodeRef = ProcessReader::VnodeRef;
    const auto fd = platform::openForReadingAt(owner, "maps");
    if (!fd) return std::nullopt;

    std::vector<VnodeRef> files;
    std::unordered_set<FileIdentity> listed; // identities in the result
    // The files already seen, by the identity the listing gives them: one identity can stand for
    // several files (btrfs lists every subvolume under one device), so the path tells them apart.
    std::unordered_map<FileIdentity, std::vector<std::string>> settled;
    std::string buffer(64 * 1024, '\0');
    std::size_t filled = 0, regions = 0;
    bool anyRead = false, done = false;
    while (!done) {
        if (filled == buffer.size()) buffer.resize(buffer.size() * 2); // a line longer than the buffer
        const auto n = platform::readSome(fd->get(), {buffer.data() + filled, buffer.size() - filled});
        if (!n) {
            if (!anyRead) return std::nullopt;
            break;
        }
        anyRead = true;
        const bool atEnd = *n == 0;
        filled += *n;

        std::size_t start = 0;
        while (!done) {
            std::size_t end = std::string_view(buffer.data(), filled).find('\n', start);
            if (end == std::string_view::npos) {
                if (!atEnd || start == filled) break;
                end = filled; // a last line without a line feed
            }
            const std::string_view line(buffer.data() + start, end - start);
            start = std::min(end + 1, filled);
            if (++regions >= ProcessReader::maxRegions) done = true;
            auto ref = parseMapsLine(line);
            if (!ref) continue;
            std::vector<std::string>& seenPaths = settled[ref->identity];
            if (std::find(seenPaths.begin(), seenPaths.end(), ref->path) != seenPaths.end()) continue;
            seenPaths.push_back(ref->path);
            settleMapped(*ref);
            if (listed.insert(ref->identity).second) files.push_back(std::move(*ref));
        }
        if (atEnd) break;
        buffer.erase(0, start);
        filled -= start;
        buffer.resize(std::max<std::size_t>(buffer.size(), 64 * 1024));
    }
    return files;
}

// What the reader answers for a process by one operation of its folder: nothing when the process
// cannot be opened.
template <class Answer>
std::optional<Answer> ofProcess(const ProcessReader& reader, std::int32_t pid,
                                std::optional<Answer> (ProcessReader::Process::*read)() const)
{
    const auto process = reader.open(pid);
    if (!process) return std::nullopt;
    return ((*process).*read)();
}

} // namespace

std::optional<std::uint64_t> ProcessReader::Process::threads() const
{
    if (!threads_) {
        // The kernel counts a process's threads in the link count of its thread folder: two links
        // plus one per thread.
        const auto status = platform::cachedStatus(folder_.get(), "task", true);
        threads_.emplace();
        if (status && status->linkCount >= 2) {
            *threads_ = status->linkCount - 2;
            threadFolder_ = {status->device, status->inode};
        }
    }
    return *threads_;
}

// A process whose first thread has ended while its other threads run on shows, in its own folder,
// no descriptors (or refuses them), no memory, no working folder, executable or arguments. The
// threads share all of these, so any other thread's folder shows them. Nothing for a process of
// one thread; the folder is -1, which every read refuses, when the other thread's folder cannot be
// opened.
std::optional<int> ProcessReader::Process::otherThread() const
{
    if (!std::exchange(threadLookedUp_, true)) {
        // The thread count spares listing the thread folder of every single-threaded process.
        const auto count = threads();
        if (!count || *count < 2) return std::nullopt;
        const auto tasks = platform::openFolderAt(folder_.get(), "task");
        if (!tasks) return std::nullopt;
        const auto threads = numericEntries<std::int32_t>(tasks->get());
        if (!threads) return std::nullopt;
        const auto other = std::find_if(threads->begin(), threads->end(), [&](std::int32_t t) { return t != pid_; });
        if (other == threads->end()) return std::nullopt;
        hasOtherThread_ = true;
        if (auto folder = platform::openFolderAt(tasks->get(), std::to_string(*other).c_str())) thread_ = std::move(*folder);
    }
    if (!hasOtherThread_) return std::nullopt;
    return thread_.get();
}

std::optional<std::vector<ProcessReader::VnodeRef>> ProcessReader::Process::descriptors(const FileIdentity* only) const
{
    auto [files, openError] = descriptorsIn(folder_.get(), countsDescriptors_, only, *descriptorFolders_);
    // The first thread's table goes when that thread ends, and its folder may then refuse to show
    // even that, while the other threads run on with theirs.
    const bool firstRead = files.has_value();
    if (!firstRead && !(openError == std::errc::permission_denied && firstThreadEnded())) return std::nullopt;
    std::vector<VnodeRef> all = firstRead ? std::move(*files) : std::vector<VnodeRef>{};
    if (!threadDescriptors(only, firstRead, all)) return std::nullopt;
    return all;
}

bool ProcessReader::Process::threadDescriptors(const FileIdentity* only, bool firstRead, std::vector<VnodeRef>& files) const
{
    // The thread count spares listing the thread folder of every single-threaded process.
    const auto count = threads();
    if (!count || *count < 2) return true;
    const auto tasks = platform::openFolderAt(folder_.get(), "task");
    if (!tasks) return isNoSuchProcess(tasks.error()); // it has ended, its tables with it
    const auto threads = numericEntries<std::int32_t>(tasks->get());
    if (!threads) return endedSince(folder_.get(), platform::cachedStatus(procRoot_ + "/" + std::to_string(pid_), true));

    // The kernel tells whether two threads share a table; where it cannot, every thread's own
    // folder is read. Which threads share the first thread's table is remembered for a while, so
    // that a pass does not ask again about every thread of every process.
    ThreadTables* const known = threadTables_ && threadTables_->kernelCompares.load() ? threadTables_.get() : nullptr;
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::int32_t> sharing; // the first thread's table, known before
    if (known && firstRead) sharing = known->sharing(pid_, threadFolder_, now);
    std::vector<std::int32_t> stillSharing; // the first thread's table, known now
    std::vector<std::int32_t> read;         // the threads whose own tables were read
    const auto sameTable = [&](std::int32_t thread, std::int32_t other) {
        const auto same = platform::shareDescriptorTable(thread, other);
        if (!same && same.error() == std::errc::function_not_supported) known->kernelCompares.store(false);
        return same;
    };
    for (const std::int32_t thread : *threads) {
        if (thread == pid_) continue;
        if (std::binary_search(sharing.begin(), sharing.end(), thread)) {
            stillSharing.push_back(thread);
            continue;
        }
        if (known) {
            if (firstRead) {
                const auto same = sameTable(pid_, thread);
                if (same && *same) {
                    stillSharing.push_back(thread);
                    continue;
                }
                if (!same && same.error() == std::errc::no_such_process) continue; // it has ended
            }
            if (std::any_of(read.begin(), read.end(), [&](std::int32_t other) {
                    const auto same = sameTable(other, thread);
                    return same && *same;
                }))
                continue;
        }
        const auto folder = platform::openFolderAt(tasks->get(), std::to_string(thread).c_str());
        if (!folder) {
            if (isNoSuchProcess(folder.error())) continue;
            return false;
        }
        auto table = descriptorsIn(folder->get(), countsDescriptors_, only, *descriptorFolders_);
        if (!table.files) {
            if (isNoSuchProcess(table.openError) ||
                endedSince(folder->get(), platform::cachedStatus(tasks->get(), std::to_string(thread), true)))
                continue;
            return false;
        }
        files.insert(files.end(), std::make_move_iterator(table.files->begin()), std::make_move_iterator(table.files->end()));
        read.push_back(thread);
    }
    if (known && firstRead) known->remember(pid_, threadFolder_, now, std::move(stillSharing));
    return true;
}

bool ProcessReader::Process::firstThreadEnded() const
{
    // "pid (name) state ...": the name may hold any byte, so the state follows its last closing
    // parenthesis. An ended thread is a zombie ('Z') or dead ('X').
    const auto stat = readCapped(folder_.get(), "stat", smallProcFileBytes);
    if (!stat) return false;
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos || close + 2 >= stat->size()) return false;
    const char state = (*stat)[close + 2];
    return state == 'Z' || state == 'X';
}

bool ProcessReader::Process::hasEnded() const
{
    return endedSince(folder_.get(), platform::cachedStatus(procRoot_ + "/" + std::to_string(pid_), true));
}

std::optional<std::vector<ProcessReader::VnodeRef>> ProcessReader::Process::openFiles() const
{
    return descriptors(nullptr);
}

std::optional<std::vector<ProcessReader::VnodeRef>> ProcessReader::Process::openFilesOn(const FileIdentity& identity) const
{
    return descriptors(&identity);
}

std::optional<std::vector<ProcessReader::VnodeRef>> ProcessReader::Process::mappedFiles() const
{
    auto files = mappedFilesIn(folder_.get());
    if (!files || files->empty()) {
        if (const auto thread = otherThread()) return mappedFilesIn(*thread);
    }
    return files;
}

std::optional<ProcessReader::BSDInfo> ProcessReader::Process::bsdInfo() const
{
    const auto status = readCapped(folder_.get(), "status", smallProcFileBytes);
    if (!status) return std::nullopt;
    std::optional<std::int32_t> ppid;
    std::optional<std::uint32_t> uid;
    std::string_view text = *status;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        const auto field = [&value]() {
            const std::size_t start = value.find_first_not_of(" \t");
            if (start == std::string_view::npos) return std::string_view{};
            value.remove_prefix(start);
            const std::size_t end = value.find_first_of(" \t");
            const std::string_view f = value.substr(0, end);
            value = end == std::string_view::npos ? std::string_view{} : value.substr(end);
            return f;
        };
        if (key == "PPid") {
            std::int32_t n = 0;
            if (parseNumber(field(), n)) ppid = n;
        } else if (key == "Uid") {
            field(); // real
            std::uint32_t n = 0;
            if (parseNumber(field(), n)) uid = n;
        }
    }
    if (!ppid || !uid) return std::nullopt;

    auto comm = readCapped(folder_.get(), "comm", smallProcFileBytes);
    if (!comm) return std::nullopt;
    if (comm->ends_with('\n')) comm->pop_back();
    return BSDInfo{*ppid, *uid, Text::decodeLossy(*comm)};
}

const platform::Result<std::string>& ProcessReader::Process::executableLink() const
{
    if (!executable_) executable_.emplace(platform::readLink(folder_.get(), "exe"));
    return *executable_;
}

std::optional<std::string> ProcessReader::Process::link(const char* entry, platform::Result<std::string> path) const
{
    if (!path || path->empty()) {
        if (const auto thread = otherThread()) path = platform::readLink(*thread, entry);
    }
    if (!path || path->empty()) return std::nullopt;
    return *std::move(path);
}

std::optional<std::string> ProcessReader::Process::executablePath() const
{
    return link("exe", executableLink());
}

std::optional<std::string> ProcessReader::Process::currentDirectory() const
{
    return link("cwd", platform::readLink(folder_.get(), "cwd"));
}

bool ProcessReader::Process::runsNoProgram() const
{
    const auto& executable = executableLink();
    return !executable && executable.error() == std::errc::no_such_file_or_directory && threads() == 1u;
}

bool ProcessReader::Process::isKernelThread() const
{
    // "pid (name) state ppid pgrp session tty tpgid flags ...": the name may hold any byte, so the
    // fields are counted from its last closing parenthesis.
    constexpr std::uint64_t kernelThreadFlag = 0x00200000;
    const auto stat = readCapped(folder_.get(), "stat", smallProcFileBytes);
    if (!stat) return false;
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos) return false;
    std::string_view rest = std::string_view(*stat).substr(close + 1);
    nextField(rest); // the space after the name
    for (int field = 0; field < 6; ++field) nextField(rest);
    std::uint64_t flags = 0;
    return parseNumber(nextField(rest), flags) && (flags & kernelThreadFlag) != 0;
}

std::optional<std::vector<std::string>> ProcessReader::Process::arguments() const
{
    auto area = readCapped(folder_.get(), "cmdline", maxArgumentBytes);
    if (!area || area->empty()) {
        if (const auto thread = otherThread()) {
            auto threadArea = readCapped(*thread, "cmdline", maxArgumentBytes);
            if (threadArea && !threadArea->empty()) area = std::move(threadArea);
        }
    }
    if (!area) return std::nullopt;
    return parseProcArgs(*area);
}

std::optional<std::vector<ProcessReader::VnodeRef>> ProcessReader::openFiles(std::int32_t pid) const
{
    return ofProcess(*this, pid, &Process::openFiles);
}

std::optional<std::vector<ProcessReader::VnodeRef>> ProcessReader::mappedFiles(std::int32_t pid) const
{
    return ofProcess(*this, pid, &Process::mappedFiles);
}

std::optional<ProcessReader::BSDInfo> ProcessReader::bsdInfo(std::int32_t pid) const
{
    return ofProcess(*this, pid, &Process::bsdInfo);
}

std::optional<std::string> ProcessReader::executablePath(std::int32_t pid) const
{
    return ofProcess(*this, pid, &Process::executablePath);
}

std::optional<std::string> ProcessReader::currentDirectory(std::int32_t pid) const
{
    return ofProcess(*this, pid, &Process::currentDirectory);
}

std::optional<std::vector<std::string>> ProcessReader::arguments(std::int32_t pid) const
{
    return ofProcess(*this, pid, &Process::arguments);
}

std::optional<std::vector<ProcessReader::VnodeRef>>
ProcessReader::settledDescriptors(const std::function<std::optional<DescriptorListing>()>& list,
                                  const std::function<DescriptorPass(const std::vector<std::uint32_t>&)>& readFiles)
{
    std::optional<DescriptorListing> listing = list();
    int listings = 1;
    bool churned = false; // a listing was incomplete, or a pass found a listed descriptor closed
    while (listing) {
        if (!listing->isComplete()) {
            churned = true;
        } else {
            // Once the folder has churned, a pass counts only when a later listing confirms it.
            if (churned && listings == descriptorListings) return std::nullopt;
            DescriptorPass pass = readFiles(listing->descriptors);
            if (!pass.files) return std::nullopt;
            if (!churned && !pass.vanished) return std::move(pass.files);
            std::optional<DescriptorListing> again = list();
            ++listings;
            if (!again) return std::nullopt;
            if (!pass.vanished && again->isComplete() && again->descriptors == listing->descriptors)
                return std::move(pass.files);
            churned = true;
            listing = std::move(again);
            continue;
        }
        if (listings == descriptorListings) return std::nullopt;
        listing = list();
        ++listings;
    }
    return std::nullopt;
}

ProcessReader::DescriptorReads ProcessReader::descriptorReads() const
{
    return {descriptorFolders_->listings.load(std::memory_order_relaxed),
            descriptorFolders_->descriptors.load(std::memory_order_relaxed)};
}

std::vector<std::string> ProcessReader::parseProcArgs(std::string_view bytes)
{
    std::vector<std::string> arguments;
    std::size_t position = 0;
    while (position < bytes.size()) {
        const std::size_t nul = bytes.find('\0', position);
        const std::size_t end = nul == std::string_view::npos ? bytes.size() : nul;
        arguments.emplace_back(bytes.substr(position, end - position));
        position = end + 1;
    }
    return arguments;
}

} // namespace OrletCore
