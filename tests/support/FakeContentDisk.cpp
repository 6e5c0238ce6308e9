#include "tests/support/FakeContentDisk.hpp"

#include <algorithm>
#include <cstring>

namespace OrletTest {
using namespace OrletCore;

FakeContentDisk::File& FakeContentDisk::add(const std::string& path, File file)
{
    if (file.stamp.size == 0) file.stamp.size = file.content.size();
    Entry& entry = files_[path];
    entry.file = std::move(file);
    entry.read = std::make_unique<std::atomic<std::uint64_t>>(0);
    return entry.file;
}

DuplicateFinder::Operations FakeContentDisk::operations()
{
    byHandle_.clear();
    for (const auto& [path, entry] : files_) byHandle_.push_back(&entry);
    return {
        .status = [this](const std::string& path) -> std::optional<FileStamp> {
            const auto found = files_.find(path);
            if (found == files_.end()) return std::nullopt;
            return found->second.file.stamp;
        },
        .open = [this](const std::string& path, const FileStamp& expected,
                       platform::ReadPattern) -> std::optional<int> {
            const auto found = files_.find(path);
            if (found == files_.end() || !found->second.file.opens) return std::nullopt;
            const File& file = found->second.file;
            if (file.stamp.identity != expected.identity || file.content.size() != expected.size) return std::nullopt;
            const std::size_t now = ++openNow_;
            for (std::size_t most = mostOpen_.load(); most < now && !mostOpen_.compare_exchange_weak(most, now);) {
            }
            return static_cast<int>(std::distance(files_.begin(), found));
        },
        .read = [this](int handle, std::uint64_t offset, std::span<char> into) -> std::optional<std::size_t> {
            const Entry& entry = *byHandle_.at(static_cast<std::size_t>(handle));
            const std::string& content = entry.file.content;
            const std::uint64_t from = std::min<std::uint64_t>(offset, content.size());
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), content.size() - from));
            if (entry.file.failsFrom && offset + count >= *entry.file.failsFrom && count > 0) return std::nullopt;
            std::memcpy(into.data(), content.data() + from, count);
            *entry.read += count;
            return count;
        },
        .close = [this](int) { --openNow_; },
    };
}

} // namespace OrletTest
