#include "OrletCore/platform/ExtendedAttributes.hpp"

#include <sys/xattr.h>

#include <cerrno>

namespace OrletCore::platform {

Result<std::string> extendedAttribute(const std::string& path, const std::string& name, std::size_t maxBytes)
{
    // The value may change between asking for its size and reading it: a value that grew is read
    // again, a few times at most.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return lastError();
        if (static_cast<std::size_t>(size) > maxBytes) return errorFrom(E2BIG);
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        if (errno != ERANGE) return lastError();
    }
    return errorFrom(ERANGE);
}

} // namespace OrletCore::platform
