#include "OrletCore/deletion/KeptCopy.hpp"

#include <nlohmann/json.hpp>

namespace OrletCore {

nlohmann::json KeptCopy::toJson() const
{
    return {{"path", path}, {"stamp", stamp.toJson()}};
}

} // namespace OrletCore
