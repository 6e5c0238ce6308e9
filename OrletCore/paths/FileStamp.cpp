/*
 * Builds stamps from a single lstat result, compares them and carries them through JSON. A stamp
 * read back from JSON lacks the change time, so it can pass isUnchanged against a fresh stamp and
 * still differ from it under ==.
 */
#include "OrletCore/paths/FileStamp.hpp"

#include "OrletCore/support/Json.hpp"

namespace OrletCore {

FileStamp FileStamp::fromStatus(const platform::FileStatus& status)
{
    FileStamp stamp;
    stamp.identity = {status.device, status.inode};
    // The status length is signed; a negative one cast directly would become a huge unsigned size.
    stamp.size = status.size < 0 ? 0 : static_cast<std::uint64_t>(status.size);
    stamp.modified = {status.modifiedSeconds, status.modifiedNanoseconds};
    stamp.isDirectory = status.isDirectory();
    stamp.changed = {status.changedSeconds, status.changedNanoseconds};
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
    if (modified != other.modified) return false;
    // A folder's size does not count. For anything else it catches a rewrite to another length
    // that kept the modification time.
    return isDirectory || size == other.size;
}

nlohmann::json FileStamp::toJson() const
{
    return {{"identity", identity.toJson()},
            {"size", size},
            {"modifiedNanos", nanosSince1970(modified.seconds, modified.nanoseconds)},
            {"isDirectory", isDirectory}};
}

std::optional<FileStamp> FileStamp::fromJson(const nlohmann::json& value)
{
    Json::ObjectReader read(value);
    // The change time is not in the JSON and stays at its zero default.
    FileStamp stamp{.identity = read.object("identity", &FileIdentity::fromJson),
                    .size = read.unsignedNumber("size"),
                    .modified = FileTime::fromNanos(read.signedNumber("modifiedNanos")),
                    .isDirectory = read.boolean("isDirectory")};
    if (!read.ok()) return std::nullopt;
    return stamp;
}

} // namespace OrletCore
