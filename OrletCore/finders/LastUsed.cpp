/*
 * Settles an item's last-use date from its current file times, the scanned modification time and
 * what its device records. The tests on the item itself come first, and the device is asked last,
 * through a map that keeps each definite answer. The static read builds a new reader for one path,
 * so nothing is kept between its calls.
 */
#include "OrletCore/finders/LastUsed.hpp"

#include "OrletCore/support/RawTable.hpp"

#include <utility>

namespace OrletCore {
namespace {

constexpr RawTable<LastUsed::Source, std::string_view, 2> sourceNames{{{
    {LastUsed::Source::lastOpened, "lastOpened"},
    {LastUsed::Source::lastModified, "lastModified"},
}}};
static_assert(sourceNames.isWellFormed());

} // namespace

std::string_view LastUsed::label() const
{
    return source == Source::lastOpened ? "last opened" : "last modified";
}

std::string_view LastUsed::rawName(Source source)
{
    return sourceNames.raw(source);
}

std::optional<LastUsed::Source> LastUsed::sourceFromRawName(std::string_view name)
{
    return sourceNames.fromRaw(name);
}

LastUsedReader::Operations LastUsedReader::Operations::live()
{
    return {
        .times = [](const std::string& path) { return platform::fileTimes(path).ok(); },
        .recordsAccessTimes = [](const std::string& path) { return platform::recordsAccessTimes(path).ok(); },
    };
}

LastUsedReader::LastUsedReader(Operations operations) : operations_(std::move(operations)) {}

LastUsed LastUsedReader::read(const std::string& path, std::chrono::system_clock::time_point modified)
{
    return LastUsedReader().lastUsed(path, modified);
}

LastUsed LastUsedReader::lastUsed(const std::string& path, std::chrono::system_clock::time_point modified)
{
    const LastUsed fallback{modified, LastUsed::Source::lastModified};
    const auto times = operations_.times(path);
    if (!times || !times->isRegularFile || !times->accessed) return fallback;
    // Both times here are read now; `modified` is only the value to fall back on. Scanned at
    // 10:00, since changed at 12:00 and last read at 11:00, a file is given as last modified at
    // 10:00. Equal times pass the test.
    if (*times->accessed < times->modified) return fallback;
    if (!deviceRecordsAccessTimes(times->device, path)) return fallback;
    return {*times->accessed, LastUsed::Source::lastOpened};
}

bool LastUsedReader::deviceRecordsAccessTimes(std::uint64_t device, const std::string& path)
{
    if (const auto known = recordsByDevice_.find(device); known != recordsByDevice_.end()) return known->second;
    // A file system that cannot be asked this time is not trusted for this path only.
    const auto records = operations_.recordsAccessTimes(path);
    // Leaves before the emplace, so the next path on this device asks again instead of inheriting
    // a failure.
    if (!records) return false;
    recordsByDevice_.emplace(device, *records);
    return *records;
}

} // namespace OrletCore
