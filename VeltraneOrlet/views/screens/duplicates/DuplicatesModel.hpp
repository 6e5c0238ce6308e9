#pragma once

#include "VeltraneOrlet/views/lists/Cells.hpp"
#include "VeltraneOrlet/views/lists/TickableModel.hpp"

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/finders/DuplicateFinder.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VeltraneOrlet {

class AppModel;

// The item model of the Duplicates list: a section row per group, in the model's order, then a row
// per copy. Copies are ticked by path; the last unticked copy of a group is locked, so one copy
// always stays, and a copy in a place that is never changed shows why and takes no tick.
class DuplicatesModel final : public TickableModel {
    Q_OBJECT

public:
    enum Role {
        sectionRole = Cells::lastRole + 1, // bool: the row heads a group
        trailingRole,                              // QString: a section's text at the right end
        suggestedKeepRole,                         // bool: the copy is the group's suggested keep
    };

    explicit DuplicatesModel(const AppModel& model, QObject* parent);

    void reload();

    // The deletion items of the ticked copies, group by group in the model's order; a group whose
    // items cannot be made (no copy would stay) gives none. Ticks of no current group are ignored.
    std::vector<OrletCore::DeletionItem> tickedItems() const override;

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Entry {
        std::uint32_t group;
        std::int32_t file; // -1: the group's section row
    };
    int topRows() const override { return static_cast<int>(entries_.size()); }
    const std::string* idOfRow(int row) const override;
    // A copy's tick switches unless it is locked, or the copy never moves from where it stands.
    bool switchable(int row) const override { return !isLocked(row) && blockedReason(row) == nullptr; }
    void ticksShown(const std::vector<int>& switched) override;

    // Whether the copy of `row` is the last of its group that would stay: the one unticked.
    bool isLocked(int row) const;
    // Why the copy of `row` never moves; none for a copy that may, or a row of no copy.
    const std::string* blockedReason(int row) const;
    // What the tick of `row` tells when it cannot be switched: why the copy stays; empty otherwise.
    QString whyItStays(int row) const;
    // The rows of the copies of the group `group`: from its first copy's to past its last.
    std::pair<int, int> copyRows(std::uint32_t group) const;

    // The row's entry and its group; none while the groups have changed and the reload that
    // follows them has not come yet.
    const Entry* entryAt(const QModelIndex& index) const;
    const OrletCore::DuplicateGroup* groupAt(const Entry& entry) const;

    const AppModel& model_;
    std::vector<Entry> entries_;
    std::vector<int> sectionRows_; // the row of each group's section
};

} // namespace VeltraneOrlet
