#pragma once

#include "VeltraneOrlet/views/lists/ItemsModel.hpp"

namespace VeltraneOrlet {

class AppModel;

// The item model of the Tidy screen's empty-folder table: the model's rows as they are, blocked
// ones included.
class EmptyFolderModel final : public ItemsModel {
    Q_OBJECT

public:
    enum ColumnIndex { tick, name, size, modified, location };

    EmptyFolderModel(const AppModel& model, QObject* parent);

protected:
    std::size_t sourceCount() const override;
    const OrletCore::DeletionItem& sourceItem(std::size_t row) const override;
    QVariant cell(std::size_t row, int column, int role) const override;

private:
    const AppModel& model_;
};

} // namespace VeltraneOrlet
