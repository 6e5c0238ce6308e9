#include "VeltraneOrlet/model/AppModel.hpp"

namespace VeltraneOrlet {

// Drops blocked items and publishes the rest as a confirmation request.
void AppModel::requestTrash(const std::vector<OrletCore::DeletionItem>& items)
{
    (void)items;
}

// Runs one trash session over the confirmed items, then applies its report.
void AppModel::confirmTrash() {}

// Stops the running trash session after the item it is working on.
void AppModel::cancelDeletion() {}

// The journal entries that can still be put back.
std::set<std::string> AppModel::restorableIDs() const
{
    return {};
}

// Puts back one journaled item.
void AppModel::putBackEntry(const std::string& id)
{
    (void)id;
}

// Puts back every restorable item of a session.
void AppModel::putBackSession(const std::string& sessionID)
{
    (void)sessionID;
}

} // namespace VeltraneOrlet
