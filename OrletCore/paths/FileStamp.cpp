#include "OrletCore/paths/FileStamp.hpp"

#include "OrletCore/support/Json.hpp"

namespace OrletCore {

std::int64_t nanosSince1970(std::int64_t seconds, std::int64_t nanoseconds)
{
    const std::uint64_t wrapped =
        static_cast<std::uint64_t>(seconds) * 1'000'000'000ull + static_cast<std::uint64_t>(nanoseconds);
    return static_cast<std::int64_t>(wrapped);
}

FileStamp FileStamp::fromStatus(const platform::FileStatus& status)
{
    FileStamp stamp;
    stamp.identity = {status.device, status.inode};
    stamp.size = status.size < 0 ? 0 : static_cast<std::uint64_t>(status.size);
    stamp.modifiedNanos = nanosSince1970(status.modifiedSeconds, status.modifiedNanoseconds);
    stamp.isDirectory = status.isDirectory();
    return stamp;
}

std::optional<FileStamp> FileStamp::of(const std::string& path)
{
    const auto status = platform::linkStatus(path);
    if (!status) return std::nullopt;
    return fromStatus(*status);
}

bool FileStamp::isUnchanged(const FileStamp& other) const
{
    if (identity != other.identity) return false;
    if (isDirectory != other.isDirectory) return false;
    if (modifiedNanos != other.modifiedNanos) return false;
    return isDirectory || size == other.size;
}

nlohmann::json FileStamp::toJson() const
{
    return {{"identity", identity.toJson()},
            {"size", size},
            {"modifiedNanos", modifiedNanos},
            {"isDirectory", isDirectory}};
}

std::optional<FileStamp> FileStamp::fromJson(const nlohmann::json& value)
{
    Json::ObjectReader read(value);
    FileStamp stamp{.identity = read.object("identity", &FileIdentity::fromJson),
                    .size = read.unsignedNumber("size"),
                    .modifiedNanos = read.signedNumber("modifiedNanos"),
                    .isDirectory = read.boolean("isDirectory")};
    if (!read.ok()) return std::nullopt;
    return stamp;
}

} // namespace OrletCore
