#include "OrletCore/safety/ProcessReader.hpp"

#include "OrletCore/platform/CachedStat.hpp"
#include "OrletCore/platform/DescriptorTables.hpp"
#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/FileStatus.hpp"
#include "OrletCore/platform/PinnedProcess.hpp"
#include "OrletCore/platform/ProcessTable.hpp"
#include "OrletCore/platform/ReadOnlyFile.hpp"
#include "OrletCore/safety/DescriptorFolder.hpp"
#include "OrletCore/safety/ProcessText.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace OrletCore {
namespace {

using DescriptorFolder::numberedEntries;

constexpr std::size_t smallProcFileBytes = 64 * 1024;

// Reads a whole entry of a process folder, which may report a size of 0 (proc files do), up to
// `limit` bytes. Nothing when it cannot be opened or its first read fails; a later failure keeps
// what was read.
std::optional<std::string> readCapped(int folder, const char* entry, std::size_t limit)
{
    const auto fd = platform::openForReadingAt(folder, entry);
    if (!fd) return std::nullopt;
    return platform::readAll(fd->get(), limit, platform::PartialRead::keeps).ok();
}

// One line of a memory-map listing, with the device as lstat encodes it.
std::optional<ProcessReader::VnodeRef> parseMapsLine(std::string_view line)
{
    const auto file = ProcessText::mapsLine(line);
    if (!file) return std::nullopt;
    return ProcessReader::VnodeRef{std::string(file->path), {platform::deviceNumber(file->major, file->minor), file->inode}};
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
        std::string unescaped = ProcessText::unescapeNewlines(ref.path);
        if (settle(unescaped)) {
            ref.path = std::move(unescaped);
            return;
        }
    }
    settle(ref.path);
}

} // namespace

// The kernel threads a pass found, each pinned by a process descriptor. The descriptors are
// kept for the life of the reader, so there are at most a quarter of the descriptors the process
// may open; the threads beyond that are read on every pass.
struct ProcessReader::KernelThreads {
    std::mutex mutex;
    std::vector<platform::PinnedProcess> pinned; // by ascending identifier
    const std::size_t most = std::min<std::size_t>(platform::openFileLimit() / 4, 1024);
};

ProcessReader::ProcessReader(std::string procRoot, Kernel kernel)
    : procRoot_(std::move(procRoot)),
      countsDescriptors_(platform::isProcFileSystem(procRoot_)),
      descriptorFolders_(std::make_shared<DescriptorFolder::Record>())
{
    // Process descriptors pin, and the kernel compares, the identifiers of this system's own table
    // as the program's own calls number them.
    if (countsDescriptors_ && procRoot_ == platform::processTableRoot && platform::numbersProcessesAsCaller(procRoot_)) {
        kernelThreads_ = std::make_shared<KernelThreads>();
        startedLastRead_ = std::make_shared<std::atomic<std::uint64_t>>(0);
        comparesThreads_ = platform::kernelComparesThreads();
        asksTheKernel_ = kernel == Kernel::asked;
    }
}

platform::OpenElsewhere ProcessReader::openElsewhere(const std::string& path, const FileIdentity& identity) const
{
    if (!asksTheKernel_) return platform::OpenElsewhere::noAnswer;
    return platform::isOpenElsewhere(path, identity.device, identity.inode);
}

bool ProcessReader::isNoSuchProcess(std::error_code error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::no_such_process;
}

const ProcessReader& ProcessReader::live()
{
    static const ProcessReader reader(platform::processTableRoot);
    return reader;
}

std::vector<std::int32_t> ProcessReader::allPIDs() const
{
    const auto folder = platform::openFolder(procRoot_);
    if (!folder) return {};
    auto pids = numberedEntries<std::int32_t>(folder->get());
    if (!pids) return {};
    std::erase_if(*pids, [](std::int32_t pid) { return pid < 1; });
    return std::move(*pids);
}

bool ProcessReader::showsEveryProcess() const
{
    return procRoot_ != platform::processTableRoot || platform::inInitialPidNamespace();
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

std::optional<std::uint64_t> ProcessReader::processesStarted() const
{
    if (!kernelThreads_) return std::nullopt;
    const auto started = platform::processesStarted();
    if (started) startedLastRead_->store(*started, std::memory_order_relaxed);
    return started;
}

std::optional<std::uint64_t> ProcessReader::processesStartedEarlier() const
{
    if (!kernelThreads_) return std::nullopt;
    if (const std::uint64_t earlier = startedLastRead_->load(std::memory_order_relaxed); earlier != 0) return earlier;
    return processesStarted();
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
        if (status && status->linkCount >= 2) *threads_ = status->linkCount - 2;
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
        const auto& list = threadList();
        if (!list) return std::nullopt;
        const auto other = std::find_if(list->ids.begin(), list->ids.end(), [&](std::int32_t t) { return t != pid_; });
        if (other == list->ids.end()) return std::nullopt;
        hasOtherThread_ = true;
        if (auto folder = platform::openFolderAt(list->folder.get(), std::to_string(*other).c_str())) thread_ = std::move(*folder);
    }
    if (!hasOtherThread_) return std::nullopt;
    return thread_.get();
}

const platform::Result<ProcessReader::Process::ThreadList>& ProcessReader::Process::threadList() const
{
    if (!threadList_) {
        threadList_.emplace([&]() -> platform::Result<ThreadList> {
            auto tasks = platform::openFolderAt(folder_.get(), "task");
            if (!tasks) return tasks.error();
            auto ids = numberedEntries<std::int32_t>(tasks->get());
            if (!ids) return std::make_error_code(std::errc::io_error);
            return ThreadList{std::move(*tasks), std::move(*ids)};
        }());
    }
    return *threadList_;
}

std::uint64_t ProcessReader::Process::waitingInCalls(std::int32_t owner) const
{
    const auto inCall = [](int folder, const std::string& thread) {
        const auto text = readCapped(folder, (thread + "/syscall").c_str(), smallProcFileBytes);
        const auto call = text ? ProcessText::callInProgress(*text) : std::nullopt;
        return call && platform::takesDescriptorBeforeWaiting(*call);
    };
    const auto& list = threadList();
    if (!list) return 0;
    // Without the kernel's answer on which threads share a table, only the table's own thread
    // counts.
    std::uint64_t waiting = 0;
    for (const std::int32_t thread : list->ids) {
        if (thread != owner) {
            if (!comparesThreads_) continue;
            const auto same = platform::shareDescriptorTable(owner, thread);
            if (!same || !*same) continue;
        }
        waiting += inCall(list->folder.get(), std::to_string(thread));
    }
    return waiting;
}

ProcessReader::OpenFilesRead ProcessReader::Process::descriptors(const FileIdentity* only) const
{
    return descriptors([&](int folder, std::int32_t owner) {
        auto table = DescriptorFolder::read(folder, countsDescriptors_, only, *descriptorFolders_,
                                            [&] { return waitingInCalls(owner); });
        // Where descriptors vanished, a read again watches.
        if (!table.vanished.empty()) watchOf(owner).sawVanish(table.vanished);
        return table;
    });
}

ProcessReader::OpenFilesRead ProcessReader::Process::descriptorsAgain(
    const FileIdentity* only, const std::function<bool(const VnodeRef&)>& wanted) const
{
    return descriptors([&](int folder, std::int32_t owner) {
        return watchOf(owner).readAgain(folder, countsDescriptors_, only, *descriptorFolders_, wanted);
    });
}

DescriptorFolder::Watch& ProcessReader::Process::watchOf(std::int32_t owner) const
{
    auto watch = std::find_if(watches_.begin(), watches_.end(), [&](const auto& w) { return w.first == owner; });
    if (watch == watches_.end()) watch = watches_.insert(watch, {owner, DescriptorFolder::Watch{}});
    return watch->second;
}

ProcessReader::OpenFilesRead ProcessReader::Process::descriptors(const TableRead& readTable) const
{
    auto [found, openError, vanished] = readTable(folder_.get(), pid_); // the vanished are the watch's
    // The first thread's table goes when that thread ends, and its folder may then refuse to show
    // even that, while the other threads run on with theirs.
    const bool firstRead = !openError;
    if (!firstRead) {
        if (!(openError == std::errc::permission_denied && firstThreadEnded())) return found;
        found.whole = true;
    }
    if (!threadDescriptors(readTable, firstRead, found)) found.whole = false;
    if (found.whole) found.changing = false;
    return found;
}

bool ProcessReader::Process::threadDescriptors(const TableRead& readTable, bool firstRead, OpenFilesRead& found) const
{
    // The thread count spares listing the thread folder of every single-threaded process.
    const auto count = threads();
    if (!count || *count < 2) return true;
    const auto& list = threadList();
    if (!list) {
        if (isNoSuchProcess(list.error())) return true; // it has ended, its tables with it
        return hasEnded();
    }
    const platform::FileDescriptor& tasks = list->folder;
    const std::vector<std::int32_t>& threads = list->ids;

    // The kernel tells whether two threads share a table, asked afresh at every read, since a
    // thread can take a table of its own at any time; where it cannot tell, every thread's own
    // folder is read.
    std::vector<std::int32_t> read; // the threads whose own tables were read
    bool whole = true;
    for (const std::int32_t thread : threads) {
        if (thread == pid_) continue;
        if (comparesThreads_) {
            // A thread that has ended holds nothing. Where the kernel refuses to compare the
            // process's threads, their tables are not read one by one, which would read one table
            // as often as the process has threads: the process is not read whole.
            bool refused = false;
            const auto shares = [&](std::int32_t other) {
                const auto same = platform::shareDescriptorTable(other, thread);
                if (!same && same.error() != std::errc::no_such_process) refused = true;
                return same ? *same : !refused;
            };
            if (firstRead && shares(pid_)) continue;
            if (refused) return false;
            if (std::any_of(read.begin(), read.end(), shares)) continue;
            if (refused) return false;
        }
        const auto folder = platform::openFolderAt(tasks.get(), std::to_string(thread).c_str());
        if (!folder) {
            if (!isNoSuchProcess(folder.error())) whole = false;
            continue;
        }
        auto table = readTable(folder->get(), thread);
        found.files.insert(found.files.end(), std::make_move_iterator(table.found.files.begin()),
                           std::make_move_iterator(table.found.files.end()));
        if (!table.found.whole && !isNoSuchProcess(table.openError) &&
            !endedSince(folder->get(), platform::cachedStatus(tasks.get(), std::to_string(thread), true))) {
            whole = false;
            found.changing |= table.found.changing;
        }
        if (!table.openError) read.push_back(thread);
    }
    return whole;
}

bool ProcessReader::Process::firstThreadEnded() const
{
    // An ended thread is a zombie ('Z') or dead ('X').
    const auto stat = readCapped(folder_.get(), "stat", smallProcFileBytes);
    if (!stat) return false;
    const auto state = ProcessText::statState(*stat);
    return state == 'Z' || state == 'X';
}

bool ProcessReader::Process::hasEnded() const
{
    return endedSince(folder_.get(), platform::cachedStatus(procRoot_ + "/" + std::to_string(pid_), true));
}

ProcessReader::OpenFilesRead ProcessReader::Process::readOpenFiles() const
{
    return descriptors(nullptr);
}

ProcessReader::OpenFilesRead ProcessReader::Process::readOpenFilesOn(const FileIdentity& identity) const
{
    return descriptors(&identity);
}

ProcessReader::OpenFilesRead ProcessReader::Process::readOpenFilesAgain(
    const std::function<bool(const VnodeRef&)>& wanted) const
{
    return descriptorsAgain(nullptr, wanted);
}

ProcessReader::OpenFilesRead ProcessReader::Process::readOpenFilesOnAgain(const FileIdentity& identity) const
{
    return descriptorsAgain(&identity, [](const VnodeRef&) { return true; });
}

std::optional<std::vector<ProcessReader::VnodeRef>> ProcessReader::Process::openFiles() const
{
    auto read = readOpenFiles();
    if (!read.whole) return std::nullopt;
    return std::move(read.files);
}

std::optional<std::vector<ProcessReader::VnodeRef>> ProcessReader::Process::openFilesOn(const FileIdentity& identity) const
{
    auto read = readOpenFilesOn(identity);
    if (!read.whole) return std::nullopt;
    return std::move(read.files);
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
    const ProcessText::StatusFields fields = ProcessText::statusFields(*status);
    if (!fields.ppid || !fields.uid) return std::nullopt;

    auto comm = readCapped(folder_.get(), "comm", smallProcFileBytes);
    if (!comm) return std::nullopt;
    if (comm->ends_with('\n')) comm->pop_back();
    return BSDInfo{*fields.ppid, *fields.uid, Text::decodeLossy(*comm)};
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

std::vector<std::string> ProcessReader::Process::threadWorkingFolders() const
{
    std::vector<std::string> folders;
    const auto count = threads();
    if (!count || *count < 2) return folders;
    const auto& list = threadList();
    if (!list) return folders;
    for (const std::int32_t thread : list->ids) {
        if (thread == pid_) continue;
        if (comparesThreads_) {
            const auto same = platform::shareFileSystemContext(pid_, thread);
            if ((same && *same) || (!same && same.error() == std::errc::no_such_process)) continue;
        }
        auto path = platform::readLink(list->folder.get(), std::to_string(thread) + "/cwd");
        if (path && !path->empty()) folders.push_back(*std::move(path));
    }
    return folders;
}

std::optional<bool> ProcessReader::Process::showsDescriptors() const
{
    // The kernel shows a process's program to the same callers as its descriptors, and its
    // program is read anyway; only without one is the descriptor folder opened to tell.
    const auto& executable = executableLink();
    if (executable) return true;
    if (executable.error() == std::errc::permission_denied) return false;
    if (platform::openFolderAt(folder_.get(), "fd")) return true;
    return std::nullopt;
}

bool ProcessReader::Process::runsNoProgram() const
{
    const auto& executable = executableLink();
    if (executable) return false;
    if (executable.error() == std::errc::no_such_file_or_directory) return threads() == 1u;
    // Whoever may not read a kernel thread's executable still reads the kernel's mark on it.
    return isKernelThread();
}

bool ProcessReader::Process::isKernelThread() const
{
    const auto stat = readCapped(folder_.get(), "stat", smallProcFileBytes);
    return stat && ProcessText::statMarksKernelThread(*stat);
}

std::optional<std::string> ProcessReader::Process::argumentArea() const
{
    // The kernel gives all it has of the area in every read.
    const auto readArea = [](int folder) -> std::optional<std::string> {
        const auto fd = platform::openForReadingAt(folder, "cmdline");
        if (!fd) return std::nullopt;
        return platform::readUntilShort(fd->get(), maxArgumentBytes).ok();
    };
    auto area = readArea(folder_.get());
    if (!area || area->empty()) {
        if (const auto thread = otherThread()) {
            auto threadArea = readArea(*thread);
            if (threadArea && !threadArea->empty()) area = std::move(threadArea);
        }
    }
    return area;
}

std::optional<std::vector<std::string>> ProcessReader::Process::arguments() const
{
    const auto area = argumentArea();
    if (!area) return std::nullopt;
    return ProcessText::arguments(*area);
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

ProcessReader::DescriptorReads ProcessReader::descriptorReads() const
{
    return {descriptorFolders_->listings.load(std::memory_order_relaxed),
            descriptorFolders_->descriptors.load(std::memory_order_relaxed)};
}

} // namespace OrletCore
