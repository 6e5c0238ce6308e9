/*
 * Declares a table model that reads its rows from the AppModel on demand.
 */
#pragma once

#include "VeltraneOrlet/views/lists/ItemsModel.hpp"

namespace VeltraneOrlet {

class AppModel;

// The item model of the Tidy screen's broken-shortcut table.
class BrokenShortcutModel final : public ItemsModel {
    Q_OBJECT

public:
    // The constructor's column list starts at name, so a column added or moved must change in both
    // places.
    enum ColumnIndex { tick, name, pointedAt, location };

    BrokenShortcutModel(const AppModel& model, QObject* parent);

protected:
    std::size_t sourceCount() const override;
    const OrletCore::DeletionItem& sourceItem(std::size_t row) const override;
    QVariant cell(std::size_t row, int column, int role) const override;

private:
    // Held by reference, so the AppModel must outlive this object.
    const AppModel& model_;
};

} // namespace VeltraneOrlet
