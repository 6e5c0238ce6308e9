#include "OrletCore/platform/ProcessTable.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace OrletCore::platform {

std::string ownEntryPath(std::string_view name)
{
    return std::string(processTableRoot) + "/self/" + std::string(name);
}

std::string ownDescriptorPath(int fd)
{
    return ownEntryPath("fd/" + std::to_string(fd));
}

std::optional<std::uint64_t> processesStarted()
{
    // "processes 123456" on a line of its own, after a line per processor and the interrupt counts.
    const auto fd = openForReadingAt(AT_FDCWD, (std::string(processTableRoot) + "/stat").c_str());
    if (!fd) return std::nullopt;
    const auto text = readAll(fd->get(), 4u << 20, PartialRead::fails);
    if (!text) return std::nullopt;
    constexpr std::string_view key = "\nprocesses ";
    const std::size_t at = text->find(key);
    if (at == std::string::npos) return std::nullopt;
    const char* begin = text->data() + at + key.size();
    std::uint64_t count = 0;
    const auto [end, ec] = std::from_chars(begin, text->data() + text->size(), count);
    if (ec != std::errc() || end == begin || (end != text->data() + text->size() && *end != '\n')) return std::nullopt;
    return count;
}

bool inInitialPidNamespace()
{
    // The kernel numbers the initial PID namespace 0xEFFFFFFC, as the inode of its entry.
    constexpr std::uint64_t initialNamespace = 0xEFFFFFFCu;
    struct stat space{};
    if (::stat(ownEntryPath("ns/pid").c_str(), &space) == 0) return static_cast<std::uint64_t>(space.st_ino) == initialNamespace;
    const auto fd = openForReadingAt(AT_FDCWD, ownEntryPath("status").c_str());
    if (!fd) return true;
    const auto text = readAll(fd->get(), 64 * 1024, PartialRead::fails);
    if (!text) return true;
    constexpr std::string_view key = "\nNSpid:";
    const std::size_t at = text->find(key);
    if (at == std::string::npos) return true;
    const std::size_t end = std::min(text->find('\n', at + 1), text->size());
    const std::string_view identifiers = std::string_view(*text).substr(at + key.size(), end - at - key.size());
    // One identifier, after a tab; more are parted by tabs too.
    return identifiers.find('\t', identifiers.find_first_not_of('\t')) == std::string_view::npos;
}

} // namespace OrletCore::platform
