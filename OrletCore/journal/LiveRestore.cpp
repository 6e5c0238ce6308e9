/*
 * Hands a put back's move to the platform's Trash code and reduces the outcome to one error code.
 */
#include "OrletCore/journal/LiveRestore.hpp"

#include "OrletCore/platform/FreedesktopTrash.hpp"

namespace OrletCore {

std::error_code LiveRestore::move(const std::string& from, const std::string& to, const FileIdentity& expected) const
{
    const auto result = platform::FreedesktopTrash::moveOutOfTrash(
        from, to, platform::FreedesktopTrash::Identity{expected.device, expected.inode}, beforeRename_);
    // The location alone decides success; the error counts only without one.
    return result.location ? std::error_code{} : result.error;
}

} // namespace OrletCore
