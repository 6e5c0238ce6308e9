#include "VeltraneOrlet/model/AppModel.hpp"

namespace VeltraneOrlet {

// Searches the home folder of the current tree for byte-identical files.
void AppModel::findDuplicates() {}

// Stops a running duplicate search at its next check.
void AppModel::cancelDuplicates() {}

// Recomputes the large-and-old list for the current tree and filter.
void AppModel::refreshLargeOld(bool force)
{
    (void)force;
}

// Recomputes the empty-folder and broken-shortcut lists for the current tree.
void AppModel::refreshTidy(bool force)
{
    (void)force;
}

} // namespace VeltraneOrlet
