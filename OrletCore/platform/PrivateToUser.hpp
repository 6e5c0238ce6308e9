#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace OrletCore::platform {

// Why an item must not hold this user's Trash or journal, as a sentence that names it
// ("The Trash folder /home/ana/.local/share/Trash is a symbolic link"), or nothing when it may.
// It may when it is not a symbolic link, is owned by the effective user and is not writable by the
// group or others. `label` begins the sentence. A missing item is
// fine: whoever makes it makes it private.
std::optional<std::string> trustProblem(std::string_view label, const std::string& path);

// The same for an item already open at `fd` (opened without following a link), named by `path`.
std::optional<std::string> trustProblemOfOpen(std::string_view label, const std::string& path, int fd);

} // namespace OrletCore::platform
