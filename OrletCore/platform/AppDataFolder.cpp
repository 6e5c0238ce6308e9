/*
 * Joins the paths of the program's folder and its journal as text; nothing is created or checked
 * on disk.
 */
#include "OrletCore/platform/AppDataFolder.hpp"

#include "OrletCore/platform/HomeFolder.hpp"

namespace OrletCore::platform {

std::string appDataFolderIn(const std::string& dataHome)
{
    return dataHome + "/" + appDataFolderName;
}

std::string defaultJournalPath(const std::string& home)
{
    return appDataFolderIn(dataHome(home)) + "/" + journalFileName;
}

} // namespace OrletCore::platform
