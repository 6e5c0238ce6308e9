#include "VeltraneOrlet/views/lists/TableView.hpp"

#include <QHeaderView>

#include <algorithm>

namespace VeltraneOrlet {
namespace {
using Column = ItemsModel::Column;
} // namespace

TableView::TableView(ItemsModel& model, CellDelegate::Reveal reveal, QWidget* parent)
    : RowView(Look::cleanup, parent), columns_(model.columns())
{
    setObjectName(QStringLiteral("cleanupTable"));
    setModel(&model);
    setReveal(reveal);
    setItemDelegate(new CellDelegate(std::move(reveal), this));

    QHeaderView* header = this->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(24);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const int section = static_cast<int>(i);
        const Column& column = columns_[i];
        preferred_.push_back(column.width);
        header->resizeSection(section, column.width);
        header->setSectionResizeMode(section, column.room == Column::Room::stretches ? QHeaderView::Stretch
                                              : column.minimum > 0                    ? QHeaderView::Interactive
                                                                                      : QHeaderView::Fixed);
    }
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int width) {
        if (!fitting_ && section < static_cast<int>(columns_.size())) {
            // The user dragged a column: a name keeps that width as far as the others leave room.
            const auto column = static_cast<std::size_t>(section);
            if (columns_[column].room == Column::Room::givesWay)
                preferred_[column] = std::max(width, columns_[column].minimum);
            fitColumns();
        }
        // A caption that wraps needs the row's height again when its column's width changes.
        scheduleDelayedItemsLayout();
    });
}

void TableView::resizeEvent(QResizeEvent* event)
{
    // Also called when the viewport alone changes, as when the vertical scroll bar comes or goes.
    QTreeView::resizeEvent(event);
    fitColumns();
}

void TableView::fitColumns()
{
    // What the columns that keep their widths leave, and what the others would like of it.
    int room = viewport()->width();
    int wanted = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].room == Column::Room::keeps) room -= header()->sectionSize(static_cast<int>(i));
        else wanted += preferred_[i];
    }
    fitting_ = true;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const int section = static_cast<int>(i);
        if (columns_[i].room == Column::Room::givesWay) {
            // Short of room, each takes its share of it (the stretching ones take theirs by themselves).
            const int width = room >= wanted ? preferred_[i] : std::max(0, room) * preferred_[i] / std::max(1, wanted);
            header()->resizeSection(section, std::max(width, header()->minimumSectionSize()));
        } else if (columns_[i].minimum > 0 && header()->sectionSize(section) < columns_[i].minimum) {
            header()->resizeSection(section, columns_[i].minimum);
        }
    }
    fitting_ = false;
}

} // namespace VeltraneOrlet
