/*
 * Reads memory figures from the process's own status text in the process table. Both live readings
 * and the caller's own text go through one parser, which answers 0 for whatever it cannot find or
 * read.
 */
#include "OrletCore/platform/ProcessMemory.hpp"

#include "OrletCore/platform/ProcessTable.hpp"
#include "OrletCore/platform/SmallFile.hpp"

#include <algorithm>
#include <charconv>

namespace OrletCore::platform {
namespace {

// The figure of `key` (a name and a colon) at the start of a line of a status text, in bytes.
std::uint64_t bytesIn(std::string_view status, std::string_view key)
{
    // A match inside a line is passed over: the key must open the text or follow a newline.
    std::size_t at = status.find(key);
    while (at != std::string_view::npos && at != 0 && status[at - 1] != '\n') at = status.find(key, at + 1);
    if (at == std::string_view::npos) return 0;
    std::string_view rest = status.substr(at + key.size());
    // With no figure after the key the search gives npos, which min cuts to the remaining length.
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    std::uint64_t kilobytes = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    if (error != std::errc()) return 0;
    // Only kB is accepted: "VmHWM: 2048 kB" gives 2097152, and another unit gives 0.
    if (std::string_view(end, rest.data() + rest.size()).substr(0, 3) != " kB") return 0;
    return kilobytes * 1024;
}

std::uint64_t statusBytes(std::string_view key)
{
    const auto status = readSmallFile(ownEntryPath("status"), 1 << 16);
    return status ? bytesIn(*status, key) : 0;
}

} // namespace

std::uint64_t peakResidentBytesIn(std::string_view status)
{
    return bytesIn(status, "VmHWM:");
}

std::uint64_t peakResidentBytes()
{
    return statusBytes("VmHWM:");
}

std::uint64_t residentBytes()
{
    return statusBytes("VmRSS:");
}

} // namespace OrletCore::platform
