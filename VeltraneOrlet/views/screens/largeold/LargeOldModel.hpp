#pragma once

#include "VeltraneOrlet/views/lists/ItemsModel.hpp"

#include "OrletCore/finders/LargeOldQuery.hpp"

namespace VeltraneOrlet {

class AppModel;

// The item model of the Large & Old table: the model's rows in their order, without the rows that
// cannot be moved unless system items are shown.
class LargeOldModel final : public ItemsModel {
    Q_OBJECT

public:
    enum ColumnIndex { tick, name, size, lastUsed, kind, openBy, location };

    LargeOldModel(const AppModel& model, QObject* parent);

    void setShowSystemItems(bool show);

protected:
    std::size_t sourceCount() const override;
    const OrletCore::DeletionItem& sourceItem(std::size_t row) const override;
    bool listed(std::size_t row) const override;
    QVariant cell(std::size_t row, int column, int role) const override;

private:
    const AppModel& model_;
    bool showSystemItems_ = false;
};

} // namespace VeltraneOrlet
