/*
 * Answers what the kernel shares between threads, and how far the numbers it shows can be compared
 * with the caller's own. Sharing is asked of kcmp, blocking calls are matched against a fixed
 * list, and process numbering is read from the caller's own entry in the given table, where a
 * failure at any step answers false.
 */
#include "OrletCore/platform/DescriptorTables.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/ReadOnlyFile.hpp"

#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

namespace OrletCore::platform {

namespace {

Result<bool> shareResource(std::int32_t thread, std::int32_t other, int resource)
{
    const long order = ::syscall(SYS_kcmp, static_cast<pid_t>(thread), static_cast<pid_t>(other), resource, 0ul, 0ul);
    if (order < 0) return lastError();
    // kcmp gives an ordering: 0 means the same object, and a positive result means different ones,
    // not a failure.
    return order == 0;
}

} // namespace

Result<bool> shareDescriptorTable(std::int32_t thread, std::int32_t other)
{
    return shareResource(thread, other, KCMP_FILES);
}

Result<bool> shareFileSystemContext(std::int32_t thread, std::int32_t other)
{
    return shareResource(thread, other, KCMP_FS);
}

bool kernelComparesThreads()
{
    // The process compared with itself surely exists, so an error here is about the call and not
    // about the thread.
    static const bool compares = shareDescriptorTable(::getpid(), ::getpid()).hasValue();
    return compares;
}

bool takesDescriptorBeforeWaiting(std::int64_t call)
{
    // Not every architecture has the older calls, hence the conditional entries.
    static constexpr long calls[] = {
        SYS_accept4, SYS_openat, SYS_open_by_handle_at,
#ifdef SYS_accept
        SYS_accept,
#endif
#ifdef SYS_open
        SYS_open,
#endif
#ifdef SYS_creat
        SYS_creat,
#endif
#ifdef SYS_openat2
        SYS_openat2,
#endif
    };
    for (const long known : calls)
        if (call == known) return true;
    return false;
}

bool numbersProcessesAsCaller(const std::string& procRoot)
{
    // The table lists the caller's identifiers from its own space down to the caller's: one
    // alone when the two are the same.
    const auto folder = openFolder(procRoot + "/self");
    if (!folder) return false;
    const auto fd = openForReadingAt(folder->get(), "status");
    if (!fd) return false;
    const auto status = readAll(fd->get(), 64 * 1024, PartialRead::fails);
    if (!status) return false;
    const std::string_view text = *status;
    const std::size_t line = text.find("\nNSpid:\t");
    if (line == std::string_view::npos) return false;
    // The label with its line feed and tab is 8 characters long, so the value starts there. "4242"
    // is parsed whole, while "4242", a tab and "7" stops at the tab and fails the test for the
    // end.
    const std::string_view rest = text.substr(line + 8, text.find('\n', line + 1) - (line + 8));
    std::int32_t pid = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    return ec == std::errc() && end == rest.data() + rest.size() && pid == static_cast<std::int32_t>(::getpid());
}

} // namespace OrletCore::platform
