#pragma once

#include "OrletCore/paths/FileIdentity.hpp"
#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/OpenElsewhere.hpp"
#include "OrletCore/platform/Result.hpp"
#include "OrletCore/safety/DescriptorFolder.hpp"
#include "OrletCore/safety/VnodeRef.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OrletCore {

// The library's only window on other processes: it reads the kernel's process table under a proc
// root ("/proc" for the live system, a folder of the same shape in tests) and never changes or
// signals anything. Every operation either answers, or answers nothing when the fact cannot be read
// (the process ended, the kernel refused), or answers an empty list when there is nothing to
// report. Each operation makes its own reads, so one can fail for a process while another answers.
// A process whose first thread has ended while others run on is read through one of those others,
// and the descriptors of a thread with a table of its own are the process's too. Safe to use from
// any number of threads at once.
//
// Paths and arguments stay the raw bytes the kernel reports, because they are compared with real
// paths byte for byte; only the process name is text.
class ProcessReader {
public:
    // One file that a process has open or mapped.
    using VnodeRef = OrletCore::VnodeRef;

    // Facts on one process.
    struct BSDInfo {
        std::int32_t ppid = 0;
        std::uint32_t uid = 0; // effective user
        std::string name;      // the kernel's command name, valid UTF-8

        friend bool operator==(const BSDInfo&, const BSDInfo&) = default;
    };

    static constexpr std::size_t maxRegions = 200000;        // regions read per process at most
    static constexpr std::size_t maxArgumentBytes = 4u << 20; // argument area read at most

    class Process;

    // Whether the reader asks the kernel itself whether a file is open (`openElsewhere`) before
    // reading the table: the live system's table does, unless made to be read alone.
    enum class Kernel : bool { asked, notAsked };

    explicit ProcessReader(std::string procRoot, Kernel kernel = Kernel::asked);

    // The reader of the live system's process table.
    static const ProcessReader& live();

    const std::string& procRoot() const { return procRoot_; }

    // The process's folder, held for a series of reads of that one process; the error when the
    // process has ended (`isNoSuchProcess`) or its folder cannot be opened.
    platform::Result<Process> open(std::int32_t pid) const;

    // Whether an error of the table says that the process or thread it was about has ended.
    static bool isNoSuchProcess(std::error_code error);

    // The kernel's own answer on whether the regular file at `path`, of `identity`, is open in a
    // process other than this one (`platform::isOpenElsewhere`); no answer from a table other than
    // the live system's, or one that does not ask.
    platform::OpenElsewhere openElsewhere(const std::string& path, const FileIdentity& identity) const;

    // Every process except the kernel's, by ascending identifier; empty when the table cannot be
    // read.
    std::vector<std::int32_t> allPIDs() const;

    // Whether the table shows every process of the system: false for the live system's table
    // where this program runs in a sandbox of its own (a PID namespace other than the initial
    // one, `platform::inInitialPidNamespace`), outside of which it sees no process. Asked afresh.
    bool showsEveryProcess() const;

    // The processes of `allPIDs` that a pass over the table must read: all but the kernel threads
    // that an earlier pass found and that live on. A kernel thread never opens, maps or names a
    // file and never starts a program, so reading it again would learn nothing. Only the live
    // system's table remembers them. The second form leaves them out of a listing of `allPIDs`.
    std::vector<std::int32_t> processesToRead() const;
    std::vector<std::int32_t> processesToRead(std::vector<std::int32_t> listed) const;
    // How many processes and threads the kernel has started, for the live system's table only
    // (`platform::processesStarted`): where the count has not changed since it was taken before a
    // listing, no process has entered the table since that listing. The count read is kept.
    std::optional<std::uint64_t> processesStarted() const;
    // The count as it was at some moment before this call: the one this reader read last, or the
    // count now when it has read none. The kernel's count only grows, so a count read later that
    // equals it says that no process entered the table since that moment.
    std::optional<std::uint64_t> processesStartedEarlier() const;
    // Remembers `process`, which a pass found to run no program, when it is a kernel thread of
    // the live system's table, pinned so that a later process with its identifier is read again.
    // Safe to call from a pass's threads at once.
    void rememberIfKernelThread(const Process& process) const;

    // One entry per open descriptor on a file-system object (sockets, pipes and other kernel
    // objects are left out), in descriptor order; two descriptors on one file give two entries.
    // The descriptors of the process's threads that keep a table of their own follow those of
    // its first thread. Nothing when a descriptor list cannot be read, or when any descriptor that
    // is still open cannot be read, or when a list keeps changing while it is read
    // (`DescriptorFolder::settled`): a process that cannot be examined whole must not pass for one
    // that holds nothing.
    std::optional<std::vector<VnodeRef>> openFiles(std::int32_t pid) const;

    // What a read of a process's descriptor tables found (`DescriptorFolder::Found`).
    using OpenFilesRead = DescriptorFolder::Found;

    // The file behind each memory region, each identity once, in address order. Nothing when not
    // even the first region can be read. Where the mapping's device disagrees with the file's own
    // status at the reported path but the inode matches (btrfs subvolumes, overlay layers), the
    // status's device is taken, so the identity equals the one lstat gives.
    std::optional<std::vector<VnodeRef>> mappedFiles(std::int32_t pid) const;

    std::optional<BSDInfo> bsdInfo(std::int32_t pid) const;
    std::optional<std::string> executablePath(std::int32_t pid) const;
    std::optional<std::string> currentDirectory(std::int32_t pid) const; // nothing when empty

    // The argument vector, the program name as invoked first (`ProcessText::arguments`).
    std::optional<std::vector<std::string>> arguments(std::int32_t pid) const;

    // How much of the descriptor folders the reader has read so far, by all its processes and
    // threads together: the listings taken, and the descriptors that the passes over them read.
    struct DescriptorReads {
        std::uint64_t listings = 0;
        std::uint64_t descriptors = 0;
    };
    DescriptorReads descriptorReads() const;

private:
    struct KernelThreads;

    std::string procRoot_;
    bool countsDescriptors_ = false; // the kernel's own process table, which counts open descriptors
    std::shared_ptr<KernelThreads> kernelThreads_; // only for the live system's table
    std::shared_ptr<std::atomic<std::uint64_t>> startedLastRead_; // 0 before the first read
    // The kernel compares the threads of the live system's table; without it every other thread's
    // table is read.
    bool comparesThreads_ = false;
    bool asksTheKernel_ = false; // the live system's table, asking
    std::shared_ptr<DescriptorFolder::Record> descriptorFolders_;
};

// One process of the table with its folder held open, so that every read of a series goes through
// that folder: a process that ended and whose identifier a new process took is not read as the
// new one, and no read walks the table's root again. Each operation answers as the reader's
// operation of the same name. For one thread at a time.
class ProcessReader::Process {
public:
    std::int32_t pid() const { return pid_; }

    std::optional<std::vector<VnodeRef>> openFiles() const;
    // The entries of `openFiles` on the file `identity`, or nothing when `openFiles` would answer
    // nothing. The other descriptors are told apart by the identity a status of their entry gives,
    // without their links being read.
    std::optional<std::vector<VnodeRef>> openFilesOn(const FileIdentity& identity) const;
    // The same reads, with the files they found open when they could not read every descriptor.
    OpenFilesRead readOpenFiles() const;
    OpenFilesRead readOpenFilesOn(const FileIdentity& identity) const;
    // After a read that was not whole because the descriptors kept changing while they were read
    // (`OpenFilesRead::changing`), reads the process's descriptor tables once more, alone, each
    // as its `DescriptorFolder::Watch` reads it again, watching the numbers where descriptors
    // vanished through links that the process keeps for its next read again; the read ends at
    // the first file that `wanted` wants (with an identity, at the first file on it).
    OpenFilesRead readOpenFilesAgain(const std::function<bool(const VnodeRef&)>& wanted) const;
    OpenFilesRead readOpenFilesOnAgain(const FileIdentity& identity) const;
    std::optional<std::vector<VnodeRef>> mappedFiles() const;
    std::optional<BSDInfo> bsdInfo() const;
    std::optional<std::string> executablePath() const;
    std::optional<std::string> currentDirectory() const;
    // The working folders of the process's threads whose file-system context is not its first
    // thread's (each unshared it), as readable; asked afresh, one comparison a thread.
    std::vector<std::string> threadWorkingFolders() const;
    std::optional<std::vector<std::string>> arguments() const;
    // The argument area that `arguments` splits (`ProcessText::argumentViews`).
    std::optional<std::string> argumentArea() const;

    // Whether the kernel shows the process's descriptors to this one, as far as that shows without
    // reading them: true where it shows its program, which it shows to the same callers, or its
    // descriptor folder opens; false where it refuses its program. Nothing otherwise: then
    // `readOpenFiles` tells (the process has ended, or only its first thread, whose other threads
    // show theirs).
    std::optional<bool> showsDescriptors() const;

    // The kernel says that the process runs no program: it has no executable (not merely one that
    // cannot be read) and one thread, or, where its executable may not be read, the kernel marks
    // it as one of its own threads. Kernel threads are such processes, and so is one that is
    // ending.
    bool runsNoProgram() const;
    // The kernel marks the process as one of its own threads.
    bool isKernelThread() const;
    // The process has ended since its folder was opened: the folder no longer answers. (A process
    // that has ended but whose parent has not yet learnt so answers and holds nothing.)
    bool hasEnded() const;

private:
    friend class ProcessReader;
    Process(std::int32_t pid, platform::FileDescriptor folder, const ProcessReader& reader)
        : pid_(pid), folder_(std::move(folder)), countsDescriptors_(reader.countsDescriptors_),
          comparesThreads_(reader.comparesThreads_), descriptorFolders_(reader.descriptorFolders_),
          procRoot_(reader.procRoot_)
    {
    }

    // One read of the descriptor table of the process's or thread's folder `folder`, whose
    // identifier is `owner`.
    using TableRead = std::function<DescriptorFolder::Read(int folder, std::int32_t owner)>;
    OpenFilesRead descriptors(const TableRead& readTable) const;
    OpenFilesRead descriptors(const FileIdentity* only) const;
    OpenFilesRead descriptorsAgain(const FileIdentity* only, const std::function<bool(const VnodeRef&)>& wanted) const;
    // Adds to `found` the descriptors of the threads whose table is not the first thread's (which
    // was read when `firstRead`); false when one of those tables cannot be read whole, and then
    // `found` is changing where such a table kept changing.
    bool threadDescriptors(const TableRead& readTable, bool firstRead, OpenFilesRead& found) const;
    // The watch of the table of `owner`, made when first asked for.
    DescriptorFolder::Watch& watchOf(std::int32_t owner) const;
    // The first thread has ended while others run on.
    bool firstThreadEnded() const;
    // How many threads the process has; read once.
    std::optional<std::uint64_t> threads() const;
    // The thread folder held open, and the threads it listed; listed once, for a process of more
    // than one thread. The error when it cannot be opened or listed.
    struct ThreadList {
        platform::FileDescriptor folder;
        std::vector<std::int32_t> ids; // ascending
    };
    const platform::Result<ThreadList>& threadList() const;
    // How many of the threads that use the descriptor table of thread `owner` wait in a call that
    // takes its descriptor before it returns (an open, an accept), as far as they can be told.
    std::uint64_t waitingInCalls(std::int32_t owner) const;
    // The folder of another of the process's threads; looked up once.
    std::optional<int> otherThread() const;
    // The process's own "exe" link as readlink answers it; read once.
    const platform::Result<std::string>& executableLink() const;
    // The link `entry` of the process, whose own folder answered `path`, or of another thread.
    std::optional<std::string> link(const char* entry, platform::Result<std::string> path) const;

    std::int32_t pid_;
    platform::FileDescriptor folder_;
    bool countsDescriptors_;
    bool comparesThreads_;
    std::shared_ptr<DescriptorFolder::Record> descriptorFolders_;
    std::string procRoot_;
    mutable std::optional<std::optional<std::uint64_t>> threads_;
    mutable std::optional<platform::Result<std::string>> executable_; // the first read of "exe"
    mutable std::optional<platform::Result<ThreadList>> threadList_;
    mutable bool threadLookedUp_ = false;
    mutable bool hasOtherThread_ = false;
    mutable platform::FileDescriptor thread_;
    // The watches of the tables where descriptors vanished, by the identifier of the thread whose
    // table each is.
    mutable std::vector<std::pair<std::int32_t, DescriptorFolder::Watch>> watches_;
};

} // namespace OrletCore
