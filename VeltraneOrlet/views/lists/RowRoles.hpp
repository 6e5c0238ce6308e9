#pragma once

#include <Qt>

namespace VeltraneOrlet {

// What the rows of the lists answer for the keyboard, besides the check state of their first
// column (the row's tick), their tooltips and their accessible texts.
namespace RowRoles {
enum : int {
    tickable = Qt::UserRole + 64, // bool: the row's tick can be switched now
    reveal,                       // QByteArray: the path the row shows in the file manager
};
} // namespace RowRoles

} // namespace VeltraneOrlet
