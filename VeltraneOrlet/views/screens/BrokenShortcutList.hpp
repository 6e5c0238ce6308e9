/*
 * Adapts the application model to ItemsModel by answering how many items there are, which one
 * stands at a row and what its cells hold.
 */
#pragma once

#include "VeltraneOrlet/views/lists/ItemsModel.hpp"

namespace VeltraneOrlet {

class AppModel;

// The Tidy screen's broken-shortcut table.
class BrokenShortcutList final : public CleanupList::ItemsModel {
    Q_OBJECT

public:
    enum ColumnIndex { tick, name, pointedAt, location };

    BrokenShortcutList(const AppModel& model, QObject* parent);

protected:
    std::size_t sourceCount() const override;
    const OrletCore::DeletionItem& sourceItem(std::size_t row) const override;
    QVariant cell(std::size_t row, int column, int role) const override;

private:
    // Held by reference, so the model has to outlive this list.
    const AppModel& model_;
};

} // namespace VeltraneOrlet
