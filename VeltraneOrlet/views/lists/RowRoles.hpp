#pragma once

#include <QList>
#include <Qt>

namespace VeltraneOrlet {

// What the rows of the lists answer for the keyboard, besides the check state of their first
// column (the row's tick), their tooltips and their accessible texts.
namespace RowRoles {
enum : int {
    tickable = Qt::UserRole + 64, // bool: the row's tick can be switched now
    reveal,                       // QByteArray: the path the row shows in the file manager
};

// What a switch of ticks changes in the rows it tells of: the tick, whether it can be switched,
// and what the row says of that. None of them changes a row's height. Made once: every change a
// list tells its view of is compared with it.
inline const QList<int>& tickChanges()
{
    static const QList<int> roles{Qt::CheckStateRole, tickable, Qt::ToolTipRole, Qt::AccessibleDescriptionRole};
    return roles;
}
} // namespace RowRoles

} // namespace VeltraneOrlet
