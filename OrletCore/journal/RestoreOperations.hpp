#pragma once

#include "OrletCore/paths/FileIdentity.hpp"

#include <string>
#include <system_error>

namespace OrletCore {

// How put back changes the file system. The only way anything leaves the Trash.
class RestoreOperations {
public:
    virtual ~RestoreOperations() = default;

    // Moves the item at `from` to `to`, provided it is still the `expected` file right before the
    // move and on arrival. Fails, with the platform's error, when something already exists at `to`,
    // when the item is another file (ESTALE) or the move is impossible; nothing has moved then.
    [[nodiscard]] virtual std::error_code move(const std::string& from, const std::string& to,
                                               const FileIdentity& expected) const = 0;
};

} // namespace OrletCore
