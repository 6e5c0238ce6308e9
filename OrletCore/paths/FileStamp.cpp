#include "OrletCore/paths/FileStamp.hpp"

#include "OrletCore/support/Json.hpp"

namespace OrletCore {

std::int64_t nanosSince1970(std::int64_t seconds, std::int64_t nanoseconds)
{
    const std::uint64_t wrapped =
        static_cast<std::uint64_t>(seconds) * 1'000'000'000ull + static_cast<std::uint64_t>(nanoseconds);
    return static_cast<std::int64_t>(wrapped);
}

FileStamp FileStamp::fromStat(const struct stat& info)
{
    FileStamp stamp;
    // dev_t is unsigned here; the conversion never sign-extends.
    stamp.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    stamp.size = info.st_size < 0 ? 0 : static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNanos = nanosSince1970(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    stamp.isDirectory = S_ISDIR(info.st_mode);
    return stamp;
}

std::optional<FileStamp> FileStamp::of(const std::string& path)
{
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return fromStat(info);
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
