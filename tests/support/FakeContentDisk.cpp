/*
 * Plays a disk from a map of paths to contents, through a set of callbacks. A handle is the
 * position of a file in the map's path order, so files have to be added before `operations()` is
 * called, and the callbacks need this object to outlive them. Reads can fail or flip a file to its
 * second stamp, which later status calls and opens then see.
 */
#include "tests/support/FakeContentDisk.hpp"

#include <algorithm>
#include <cstring>

namespace OrletTest {
using namespace OrletCore;

platform::FileStatus FakeContentDisk::Entry::status() const
{
    const bool after = rewritten->load();
    const FileStamp& stamp = after ? file.rewrittenStamp : file.stamp;
    platform::FileStatus status;
    status.type = stamp.isDirectory ? platform::FileType::directory : platform::FileType::regular;
    status.device = stamp.identity.device;
    status.inode = stamp.identity.inode;
    status.size = static_cast<std::int64_t>(stamp.size);
    status.modifiedSeconds = stamp.modified.seconds;
    status.modifiedNanoseconds = stamp.modified.nanoseconds;
    status.changedSeconds = stamp.changed.seconds;
    status.changedNanoseconds = stamp.changed.nanoseconds;
    status.linkCount = 1;
    return status;
}

FakeContentDisk::File& FakeContentDisk::add(const std::string& path, File file)
{
    // A stamp with size 0 counts as unset.
    if (file.stamp.size == 0) file.stamp.size = file.content.size();
    Entry& entry = files_[path];
    entry.file = std::move(file);
    // The counter and the flag sit behind pointers so that reads can change them through a const
    // Entry.
    entry.read = std::make_unique<std::atomic<std::uint64_t>>(0);
    entry.rewritten = std::make_unique<std::atomic<bool>>(false);
    return entry.file;
}

DuplicateFinder::Operations FakeContentDisk::operations()
{
    // Rebuilt on each call, in the same order that `open` measures with std::distance.
    byHandle_.clear();
    for (const auto& [path, entry] : files_) byHandle_.push_back(&entry);
    return {
        .status = [this](const std::string& path) -> std::optional<platform::FileStatus> {
            const auto found = files_.find(path);
            if (found == files_.end()) return std::nullopt;
            return found->second.status();
        },
        .handleStatus = [this](int handle) -> std::optional<platform::FileStatus> {
            return byHandle_.at(static_cast<std::size_t>(handle))->status();
        },
        .open = [this](const std::string& path, const FileStamp& expected,
                       platform::ReadPattern) -> std::optional<int> {
            const auto found = files_.find(path);
            if (found == files_.end() || !found->second.file.opens) return std::nullopt;
            const platform::FileStatus status = found->second.status();
            // Refuses a file that is no longer the expected one, including one whose rewritten
            // stamp has another identity or size.
            if (FileIdentity{status.device, status.inode} != expected.identity ||
                static_cast<std::uint64_t>(status.size) != expected.size)
                return std::nullopt;
            const std::size_t now = ++openNow_;
            // Raises the maximum without a lock: a failed exchange reloads `most`, and the loop
            // stops once another thread has stored `now` or more.
            for (std::size_t most = mostOpen_.load(); most < now && !mostOpen_.compare_exchange_weak(most, now);) {
            }
            return static_cast<int>(std::distance(files_.begin(), found));
        },
        .read = [this](int handle, std::uint64_t offset, std::span<char> into) -> std::optional<std::size_t> {
            const Entry& entry = *byHandle_.at(static_cast<std::size_t>(handle));
            const std::string& content = entry.file.content;
            const std::uint64_t from = std::min<std::uint64_t>(offset, content.size());
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), content.size() - from));
            // With 10 bytes and `failsFrom` 8, reading 4 bytes at 0 works and at 4 fails, as it
            // reaches 8. A read at the end of the content gives 0 bytes and does not fail.
            if (entry.file.failsFrom && offset + count >= *entry.file.failsFrom && count > 0) return std::nullopt;
            std::memcpy(into.data(), content.data() + from, count);
            *entry.read += count;
            // Set after the copy, so the read that crosses the offset still succeeds and the
            // change shows in the next status.
            if (entry.file.rewrittenFrom && offset + count >= *entry.file.rewrittenFrom) *entry.rewritten = true;
            return count;
        },
        .close = [this](int) { --openNow_; },
    };
}

} // namespace OrletTest
