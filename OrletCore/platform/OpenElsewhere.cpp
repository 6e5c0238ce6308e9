#include "OrletCore/platform/OpenElsewhere.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/ProcessTable.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <string_view>
#include <vector>

namespace OrletCore::platform {
namespace {

// The signal a lease broken while held sends: one whose default action is to ignore it, and which
// no real-time queue can overflow into the SIGIO that would end the process.
constexpr int leaseSignal = SIGURG;

bool leaseSignalIsIgnored()
{
    struct sigaction action{};
    if (::sigaction(leaseSignal, nullptr, &action) != 0) return false;
    if (action.sa_flags & SA_SIGINFO) return false;
    return action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN;
}

// Whether one of this process's descriptors is open on the file.
bool descriptorHere(std::uint64_t device, std::uint64_t inode)
{
    const auto folder = openFolder(ownEntryPath("fd"));
    if (!folder) return true; // cannot tell: as if held
    const auto names = folderEntries(folder->get());
    if (!names) return true;
    for (const std::string& name : *names) {
        struct stat info{};
        // Through the descriptor's entry, to the file it stands for.
        if (::fstatat(folder->get(), name.c_str(), &info, 0) != 0) continue;
        if (static_cast<std::uint64_t>(info.st_dev) == device && static_cast<std::uint64_t>(info.st_ino) == inode)
            return true;
    }
    return false;
}

// Whether a line of the process table's file `path` passes `matches`, given the line's fields
// (parted by spaces); true too where the file cannot be read, which leaves the question open.
bool anyLine(const std::string& path, const std::function<bool(const std::vector<std::string_view>&)>& matches)
{
    const auto fd = openForReadingAt(AT_FDCWD, path.c_str());
    if (!fd) return true;
    const auto text = readAll(fd->get(), 64u << 20, PartialRead::fails);
    if (!text) return true;
    std::vector<std::string_view> fields;
    for (std::string_view rest = *text; !rest.empty();) {
        const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, lineEnd);
        rest.remove_prefix(std::min(lineEnd + 1, rest.size()));
        fields.clear();
        for (std::size_t at = line.find_first_not_of(' '); at != std::string_view::npos;) {
            const std::size_t fieldEnd = std::min(line.find(' ', at), line.size());
            fields.push_back(line.substr(at, fieldEnd - at));
            at = line.find_first_not_of(' ', fieldEnd);
        }
        if (matches(fields)) return true;
    }
    return false;
}

bool isNumber(std::string_view text, std::uint64_t number)
{
    std::uint64_t read = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && read == number;
}

// Whether this process maps a file with that inode: "start-end perms offset major:minor inode
// path" on each line. Only the inode is compared: the device a mapping is listed under may differ
// from the one the file's status gives (btrfs subvolumes), and a file taken for mapped here only
// leaves the question open.
bool mappedHere(std::uint64_t inode)
{
    return anyLine(ownEntryPath("maps"), [&](const auto& fields) { return fields.size() > 4 && isNumber(fields[4], inode); });
}

// Whether any lease or delegation is held on a file with that inode: the kernel's table of locks
// lists each as "N: LEASE  ACTIVE    WRITE pid major:minor:inode start end". Only the inode is
// compared, as for mappings.
bool leasedAlready(std::uint64_t inode)
{
    return anyLine(std::string(processTableRoot) + "/locks", [&](const auto& fields) {
        if (fields.size() < 2 || (fields[1] != "LEASE" && fields[1] != "DELEG")) return false;
        // The file is the field of two colons.
        return std::any_of(fields.begin(), fields.end(), [&](std::string_view field) {
            const std::size_t last = field.rfind(':');
            return last != std::string_view::npos && field.find(':') != last && isNumber(field.substr(last + 1), inode);
        });
    });
}

// Whether the file system that holds the open file `fd` keeps every open and mapping on the
// file's own inode.
bool onFileSystemKeepingOpens(int fd)
{
    struct statfs info{};
    return ::fstatfs(fd, &info) == 0 && platform::keepsOpensOnTheFile(static_cast<std::int64_t>(info.f_type));
}

} // namespace

bool keepsOpensOnTheFile(std::int64_t type)
{
    // The kernel's numbers of these types (jfs and bcachefs have none in the system's headers).
    constexpr std::uint32_t jfs = 0x3153464a, bcachefs = 0xca451a4e;
    switch (static_cast<std::uint32_t>(type)) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC: // vfat too
    case EXFAT_SUPER_MAGIC:
    case jfs:
    case bcachefs:
        return true;
    default:
        return false;
    }
}

OpenElsewhere isOpenElsewhere(const std::string& path, std::uint64_t device, std::uint64_t inode)
{
    if (!leaseSignalIsIgnored()) return OpenElsewhere::noAnswer;
    // Only the regular file asked about is opened: an open of a device or a FIFO can do things.
    struct stat info{};
    const auto isTheFile = [&] {
        return S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_dev) == device &&
               static_cast<std::uint64_t>(info.st_ino) == inode;
    };
    if (::lstat(path.c_str(), &info) != 0 || !isTheFile()) return OpenElsewhere::noAnswer;
    // An open of a file that another program holds a lease on tells that program to give its
    // lease up, even an open that does not wait for it: such a file is not opened at all. (The
    // table read in a PID namespace of its own lists only the leases of the processes inside it;
    // one taken right after the reading is broken by the open, as by any reader's.)
    if (leasedAlready(inode)) return OpenElsewhere::noAnswer;
    // Without blocking all the same, for a lease taken meanwhile: a plain open would wait for it
    // to be given up, up to the kernel's lease-break time, where this one is refused at once.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return OpenElsewhere::noAnswer;
    if (::fstat(fd.get(), &info) != 0 || !isTheFile()) return OpenElsewhere::noAnswer;
    if (::fcntl(fd.get(), F_SETSIG, leaseSignal) != 0) return OpenElsewhere::noAnswer;

    // A write lease is granted only to the one open file description of the file there is: this
    // descriptor's. An open in any other process, a mapping, a program running from the file or a
    // descriptor passed between processes and not yet received each keep one more. (A descriptor
    // that only names the file, opened with O_PATH, is no open of it: it can neither read nor
    // write it.) Those are the opens of the file's own inode: a lease on an overlay's file counts
    // none of the opens and mappings of its layers' files, where the overlay places them, nor does
    // one on a FUSE file count the opens of the files it shows. So a grant says that the file is
    // open nowhere only where every open is on the file's own inode; a refusal proves an open
    // anywhere.
    if (::fcntl(fd.get(), F_SETLEASE, F_WRLCK) == 0) {
        (void)::fcntl(fd.get(), F_SETLEASE, F_UNLCK); // closing the descriptor gives it up as well
        return onFileSystemKeepingOpens(fd.get()) ? OpenElsewhere::notOpen : OpenElsewhere::noAnswer;
    }
    if (errno != EAGAIN) return OpenElsewhere::noAnswer;
    fd.reset();
    // This process's own opens are not another program's use, and the kernel counts them alike.
    if (descriptorHere(device, inode) || mappedHere(inode)) return OpenElsewhere::noAnswer;
    return OpenElsewhere::open;
}

} // namespace OrletCore::platform
