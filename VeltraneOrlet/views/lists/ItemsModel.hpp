#pragma once

#include "VeltraneOrlet/views/lists/Cells.hpp"
#include "VeltraneOrlet/views/lists/TickableModel.hpp"

#include "OrletCore/deletion/DeletionItem.hpp"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace VeltraneOrlet {

// The rows of a tickable list of deletion items, read in place from the model's list they show.
// Column 0 is the tick; a subclass gives the other columns and their cells.
class ItemsModel : public TickableModel {
    Q_OBJECT

public:
    // A column of the list. Every column stays in sight at the window's every width: when the list
    // is narrower than its columns' widths, the columns that give way share what the others leave.
    struct Column {
        // How a column meets the list's width.
        enum class Room {
            keeps,     // its width, whatever the list's
            givesWay,  // its width (the user's, once dragged) while there is room, less when there is not
            stretches, // what the others leave; gives way too
        };
        QString title;
        int width = 0;   // the width it starts with; for a stretching column, its share when room is short
        int minimum = 0; // the least width the user may drag it to; 0: the user cannot resize it
        Room room = Room::keeps;
    };

    ItemsModel(std::vector<Column> columns, QObject* parent);

    const std::vector<Column>& columns() const { return columns_; }

    // Reads the rows again, keeping the ticks.
    void reload();

    // The items of every row of the source, also the hidden ones, whose identifiers are ticked, in
    // the source's order.
    std::vector<OrletCore::DeletionItem> tickedItems() const override;

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    // The source's rows, in its order.
    virtual std::size_t sourceCount() const = 0;
    virtual const OrletCore::DeletionItem& sourceItem(std::size_t row) const = 0;
    // Whether a source row is listed; every row by default.
    virtual bool listed(std::size_t row) const;
    // A cell of the columns after the tick, for a source row.
    virtual QVariant cell(std::size_t row, int column, int role) const = 0;

    // The cells every list builds its columns from.
    static QVariant nameCell(const OrletCore::DeletionItem& item, const Cells::Captions& captions, int role);
    static QVariant textCell(const QString& text, Cells::Tone tone, int role, bool monospaceDigits = false,
                             Qt::TextElideMode elide = Qt::ElideRight);
    // `shown` is the path shown (with "~" for the home folder); a click reveals `revealed`.
    static QVariant locationCell(const QString& shown, const std::string& revealed, int role);
    // The location of the folder that holds `item` (with "~" for `home`); a click reveals the item.
    static QVariant folderLocationCell(const OrletCore::DeletionItem& item, const std::string& home, int role);

private:
    int topRows() const override { return static_cast<int>(listed_.size()); }
    int columnsPerRow() const override { return static_cast<int>(columns_.size()); }
    const std::string* idOfRow(int row) const override;
    bool switchable(int row) const override;

    // The source row a row shows; none while the source has changed and the reload that follows
    // it has not come yet.
    std::optional<std::size_t> sourceRow(int row) const;
    std::optional<std::size_t> sourceRow(const QModelIndex& index) const;

    std::vector<Column> columns_;
    std::vector<std::size_t> listed_; // source rows shown, in order
};

} // namespace VeltraneOrlet
