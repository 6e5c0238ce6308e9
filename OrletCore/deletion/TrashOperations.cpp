#include "OrletCore/deletion/TrashOperations.hpp"

namespace OrletCore {

std::unique_ptr<TrashOperations::Prepared> TrashOperations::prepare(const std::string&) const
{
    return nullptr;
}

TrashMove TrashOperations::moveToTrash(const std::string& path, const FileIdentity& approved, const Prepared*) const
{
    return moveToTrash(path, approved);
}

} // namespace OrletCore
