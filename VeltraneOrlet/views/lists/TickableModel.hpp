#pragma once

#include "VeltraneOrlet/views/lists/SectionedRowsModel.hpp"
#include "VeltraneOrlet/views/lists/Ticks.hpp"

#include "OrletCore/deletion/DeletionItem.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace VeltraneOrlet {

// The item model of a list whose rows the user ticks to move their items to the Trash. The ticks
// are identifiers kept while the rows change; a row's tick shows whether its identifier is ticked,
// and a click or Space switches it where the row allows. The ticked items come out in the source's
// order, whatever the order of ticking.
//
// Each row keeps the tick it shows, read from the identifiers when the rows are replaced and
// switched with them: a click or a clear finds the rows it switches without looking an identifier
// up, and ticks set at once look each row's up once. A change tells the views of the rows that
// show otherwise only, in as few ranges as they make, and of the tick roles only
// (RowRoles::tickChanges).
class TickableModel : public SectionedRowsModel {
    Q_OBJECT

public:
    using SectionedRowsModel::SectionedRowsModel;

    const Ticks& ticks() const { return ticks_; }
    // Ticks or unticks `id`, listed now or not.
    void setTicked(const std::string& id, bool ticked);
    // Ticks exactly `ids`.
    void setTicks(Ticks::Ids ids);
    void clearTicks();

    // The deletion items of the ticked identifiers, in the source's order; identifiers that stand
    // for no item of the source give none.
    virtual std::vector<OrletCore::DeletionItem> tickedItems() const = 0;

    // A switch of a row's tick, through its check state.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void ticksChanged();

protected:
    // The rows that carry ticks are the first column's rows under `tickParent()`, the top by
    // default.
    virtual QModelIndex tickParent() const;
    // The identifier a row's tick stands for; none for a row without a tick (a section's head), or
    // one whose source has changed and whose reload has not come yet.
    virtual const std::string* idOfRow(int row) const = 0;
    // Whether the user may switch the tick of a row that has one, now.
    virtual bool switchable(int row) const = 0;
    // Tells the views of the rows that show otherwise now that the ticks of the rows `switched`
    // (ascending) have switched, their ticks as shown already the new ones. By default those rows.
    virtual void ticksShown(const std::vector<int>& switched);

    // Reads the tick every row shows from the identifiers anew: for a subclass whose rows have just
    // been replaced, before it ends the model's reset.
    void readTicks();
    // The tick a row under `tickParent()` shows.
    bool shownTicked(int row) const
    {
        return row >= 0 && static_cast<std::size_t>(row) < shown_.size() && shown_[static_cast<std::size_t>(row)] != 0;
    }
    // The row under `tickParent()` whose tick `index` is; none for a cell or row without one.
    std::optional<int> tickRow(const QModelIndex& index) const;

    // What the tick of `index` answers for the check state and `RowRoles::tickable`; nothing for
    // other roles and rows without a tick.
    QVariant tickData(const QModelIndex& index, int role) const;

    // The items among the source's `count`, read by `itemAt(i)`, whose identifiers are ticked.
    template <typename ItemAt>
    std::vector<OrletCore::DeletionItem> tickedAmong(std::size_t count, ItemAt itemAt) const
    {
        std::vector<OrletCore::DeletionItem> items;
        for (std::size_t i = 0; i < count && items.size() < ticks_.size(); ++i) {
            const OrletCore::DeletionItem& item = itemAt(i);
            if (ticks_.contains(item.id)) items.push_back(item);
        }
        return items;
    }

    // Tells the views of the rows `rows` (ascending) under `tickParent()`, each run of them as one
    // range.
    void tellRows(const std::vector<int>& rows);

private:
    int tickRows() const { return rowCount(tickParent()); }
    int shownRows() const { return static_cast<int>(shown_.size()); }
    // Whether the identifier of `row` is ticked, looked up.
    bool isTicked(int row) const;
    // Ticks or unticks `id` and shows it on its rows (on `row` alone, the one clicked, when given),
    // telling of those that show otherwise.
    void switchTick(const std::string& id, bool ticked, std::optional<int> row);
    // Shows on the rows from `first` to before `end` whether `ticked(row)` holds, and tells of the
    // rows that switch.
    template <typename Ticked>
    void showTicks(int first, int end, Ticked ticked);

    Ticks ticks_;
    std::vector<char> shown_; // per row under tickParent(): the tick it shows
};

} // namespace VeltraneOrlet
