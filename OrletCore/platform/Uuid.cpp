/*
 * Draws random UUID bytes through libuuid and returns their text without the C terminator.
 */
#include "OrletCore/platform/Uuid.hpp"

#include <uuid/uuid.h>

namespace OrletCore::platform {

std::string randomUuid()
{
    uuid_t bytes;
    uuid_generate_random(bytes);
    char text[37];
    uuid_unparse_upper(bytes, text);
    return std::string(text, 36);
}

} // namespace OrletCore::platform
