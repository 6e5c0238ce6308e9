/*
 * Holds a process by a kernel descriptor, through which it is signalled and polled for its end.
 * Its owner and executable are instead read by number from the process table, where the number may
 * since have passed to another process. A caller therefore reads these facts first and calls
 * terminate afterwards: only a signal that succeeds confirms that they belonged to the pinned
 * process.
 */
#include "OrletCore/platform/PinnedProcess.hpp"

#include "OrletCore/platform/CachedStat.hpp"
#include "OrletCore/platform/ProcessTable.hpp"
#include "OrletCore/platform/SmallFile.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <string_view>

namespace OrletCore::platform {
namespace {

constexpr std::size_t statusBytes = 64 * 1024;

std::string processEntry(std::int32_t pid, std::string_view entry)
{
    return std::string(processTableRoot) + "/" + std::to_string(pid) + "/" + std::string(entry);
}

// The real, effective and saved users of a status file's "Uid:" line.
std::optional<ProcessOwner> parseUidLine(std::string_view status)
{
    // The leading newline ties the key to the start of a line; owner() puts one before the text so
    // that a first line matches too.
    constexpr std::string_view key = "\nUid:";
    const std::size_t at = status.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = status.substr(at + key.size());
    rest = rest.substr(0, rest.find('\n'));
    std::array<std::uint32_t, 3> ids{};
    for (std::uint32_t& id : ids) {
        const std::size_t start = rest.find_first_not_of(" \t");
        if (start == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(start);
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
        // Each number must end at a blank or at the line's end, so "1000x" is refused rather than
        // read as 1000.
        if (ec != std::errc() || (end != rest.data() + rest.size() && *end != ' ' && *end != '\t'))
            return std::nullopt;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    }
    return ProcessOwner{ids[0], ids[1], ids[2]};
}

} // namespace

std::uint32_t currentUserId()
{
    return static_cast<std::uint32_t>(::geteuid());
}

Result<PinnedProcess> PinnedProcess::open(std::int32_t pid)
{
    // Zero and negative numbers name no single process, so they get the same error as a missing
    // one.
    if (pid <= 0) return errorFrom(ESRCH);
    // Through the system call itself: this C library's declarations lack C linkage for C++.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0u));
    if (fd < 0) return lastError();
    return PinnedProcess(pid, FileDescriptor(fd));
}

std::optional<ProcessOwner> PinnedProcess::owner() const
{
    const auto status = readSmallFile(processEntry(pid_, "status"), statusBytes);
    if (!status) return std::nullopt;
    return parseUidLine("\n" + *status);
}

std::optional<std::string> PinnedProcess::executable() const
{
    auto path = readLink(processEntry(pid_, "exe"));
    if (!path || path->empty()) return std::nullopt;
    return std::move(*path);
}

std::error_code PinnedProcess::terminate() const
{
    if (::syscall(SYS_pidfd_send_signal, descriptor_.get(), SIGTERM, nullptr, 0u) != 0) return lastError();
    return {};
}

std::vector<bool> PinnedProcess::ended(std::span<const PinnedProcess> processes)
{
    std::vector<pollfd> watched(processes.size());
    for (std::size_t i = 0; i < processes.size(); ++i) watched[i] = {processes[i].descriptor_.get(), POLLIN, 0};
    // Starts with all ended, which is the answer if poll fails as a whole.
    std::vector<bool> result(processes.size(), true);
    // A process descriptor reads as ready once its process has ended.
    int ready = -1;
    do {
        // A timeout of 0 makes this a look, not a wait.
        ready = ::poll(watched.data(), watched.size(), 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return result;
    // Any event counts, including POLLERR and POLLNVAL, which poll reports unasked.
    for (std::size_t i = 0; i < watched.size(); ++i) result[i] = watched[i].revents != 0;
    return result;
}

} // namespace OrletCore::platform
