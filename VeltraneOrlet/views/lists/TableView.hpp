#pragma once

#include "VeltraneOrlet/views/lists/CellDelegate.hpp"
#include "VeltraneOrlet/views/lists/ItemsModel.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"

#include <vector>

namespace VeltraneOrlet {

// A table of a clean-up list, with the columns' widths and the shared delegate. Its columns fit
// its width: no column is ever out of sight to the side.
class TableView final : public RowView {
    Q_OBJECT

public:
    TableView(ItemsModel& model, CellDelegate::Reveal reveal, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gives the columns that give way their widths for the room there is now.
    void fitColumns();

    const std::vector<ItemsModel::Column> columns_;
    std::vector<int> preferred_; // the width each column that gives way has when there is room
    bool fitting_ = false;
};

} // namespace VeltraneOrlet
