/*
 * Compares a kept duplicate's stamp with a fresh one and writes the copy as JSON.
 */
#include "OrletCore/deletion/KeptCopy.hpp"

#include <nlohmann/json.hpp>

namespace OrletCore {

bool KeptCopy::isUnchanged(const FileStamp& fresh) const
{
    return fresh.isUnchanged(stamp) && fresh.changed == stamp.changed;
}

nlohmann::json KeptCopy::toJson() const
{
    return {{"path", path}, {"stamp", stamp.toJson()}};
}

} // namespace OrletCore
