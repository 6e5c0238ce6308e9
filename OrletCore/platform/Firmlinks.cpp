/*
 * Folds a failed read and invalid UTF-8 into the empty string, so callers cannot tell either from
 * an empty file.
 */
#include "OrletCore/platform/Firmlinks.hpp"

#include "OrletCore/platform/SmallFile.hpp"
#include "OrletCore/support/Text.hpp"

namespace OrletCore::platform {

std::string firmlinksTableText(const std::string& path)
{
    auto text = readSmallFile(path, 1 << 20);
    if (!text || !Text::isValidUtf8(*text)) return {};
    return *text;
}

} // namespace OrletCore::platform
