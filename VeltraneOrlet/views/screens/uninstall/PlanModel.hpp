#pragma once

#include "VeltraneOrlet/views/lists/RowRoles.hpp"
#include "VeltraneOrlet/views/lists/TickableModel.hpp"

#include "OrletCore/uninstall/UninstallPlan.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VeltraneOrlet {

// The plan as the item model of a list of two sections: the items that move when ticked, and the
// system-wide leftovers, shown only. The ticks are the plan's item identifiers.
class PlanModel final : public TickableModel {
    Q_OBJECT

public:
    enum Role {
        kindRole = Qt::UserRole + 1,   // Kind, as int
        captionRole,                   // QString: the line under an item's title
        sizeRole,                      // QString: an item's size; none for an item the policy refuses
        revealRole = RowRoles::reveal, // QByteArray: the path an item's magnifying glass reveals
    };
    enum class Kind { section, item, leftover };

    explicit PlanModel(QObject* parent = nullptr);

    // Shows a plan (nothing: no rows); the ticks stay as they are.
    void reset(const std::optional<OrletCore::UninstallPlan>& plan);

    // The plan's items whose identifiers are ticked, in the plan's order, and their estimated sum.
    std::vector<OrletCore::DeletionItem> tickedItems() const override;
    std::uint64_t tickedBytes() const;

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int topRows() const override { return leftovers_.empty() ? 1 : 2; }
    int rowsUnder(int section) const override;
    // The items' rows, under the first section.
    QModelIndex tickParent() const override { return index(0, 0); }
    const std::string* idOfRow(int row) const override;
    bool switchable(int row) const override;

    std::vector<OrletCore::DeletionItem> items_;
    std::vector<OrletCore::Leftover> leftovers_;
};

} // namespace VeltraneOrlet
