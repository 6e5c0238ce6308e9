#pragma once

#include "VeltraneOrlet/views/lists/SectionedRowsModel.hpp"
#include "VeltraneOrlet/views/lists/Ticks.hpp"

#include "OrletCore/deletion/DeletionItem.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace VeltraneOrlet {

// The item model of a list whose rows the user ticks to move their items to the Trash. The ticks
// are identifiers kept while the rows change; a row's tick shows whether its identifier is ticked,
// and a click or Space switches it where the row allows. The ticked items come out in the source's
// order, whatever the order of ticking. A change of ticks tells the views of the rows it changes
// only, in as few ranges as they make, and of the tick roles only (RowRoles::tickChanges).
class TickableModel : public SectionedRowsModel {
    Q_OBJECT

public:
    using SectionedRowsModel::SectionedRowsModel;

    const Ticks& ticks() const { return ticks_; }
    // Ticks or unticks `id`, listed now or not.
    void setTicked(const std::string& id, bool ticked);
    // Ticks exactly `ids`.
    void setTicks(std::set<std::string> ids);
    void clearTicks();

    // The deletion items of the ticked identifiers, in the source's order; identifiers that stand
    // for no item of the source give none.
    virtual std::vector<OrletCore::DeletionItem> tickedItems() const = 0;

    // A switch of a row's tick, through its check state.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void ticksChanged();

protected:
    // A row's tick: the identifier it stands for, and whether the user may switch it now.
    struct Tick {
        const std::string* id;
        bool switchable;
    };
    // The tick of `index`; none for a row or cell without one.
    virtual std::optional<Tick> tickOf(const QModelIndex& index) const = 0;
    // Tells the views of the rows that show otherwise now that the identifiers of `change` have
    // switched (through `tellRows` or `tellRange`). `switched`, when valid, is the row whose tick
    // the user switched, of the one identifier that did.
    virtual void ticksShown(const TickChange& change, const QModelIndex& switched) = 0;

    // Tells the views of those of the `count` rows under `parent` for which `changed(row)` holds,
    // each run of them as one range.
    template <typename Changed>
    void tellRows(int count, Changed changed, const QModelIndex& parent = {})
    {
        int first = -1;
        for (int row = 0; row <= count; ++row) {
            if (row < count && changed(row)) {
                if (first < 0) first = row;
            } else if (first >= 0) {
                tellRange(first, row - 1, parent);
                first = -1;
            }
        }
    }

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

    // Tells the views of the rows `first` to `last` under `parent`.
    void tellRange(int first, int last, const QModelIndex& parent = {});

private:
    bool switchTick(const std::string& id, bool ticked, const QModelIndex& switched);

    Ticks ticks_;
};

} // namespace VeltraneOrlet
