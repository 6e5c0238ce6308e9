/*
 * Supplies defaults that prepare nothing: no prepared state, room for a 4096-byte path plus a
 * 255-byte name, and a move that ignores the prepared state.
 */
#include "OrletCore/deletion/TrashOperations.hpp"

namespace OrletCore {

std::unique_ptr<TrashOperations::Prepared> TrashOperations::prepare(const std::string&) const
{
    return nullptr;
}

std::size_t TrashOperations::locationBytesAtMost(const std::string&) const
{
    return 4096 + 255;
}

TrashMove TrashOperations::moveToTrash(const std::string& path, const FileIdentity& approved, const Prepared*) const
{
    return moveToTrash(path, approved);
}

} // namespace OrletCore
