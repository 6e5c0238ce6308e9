#pragma once

#include "VeltraneOrlet/views/lists/Cells.hpp"
#include "VeltraneOrlet/views/lists/Ticks.hpp"

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/finders/DuplicateFinder.hpp"

#include <QAbstractListModel>

#include <cstdint>
#include <vector>

namespace VeltraneOrlet {

class AppModel;

// The Duplicates list: a section row per group, in the model's order, then a row per copy. Copies
// are ticked by path; the last unticked copy of a group is locked, so one copy always stays.
class DuplicatesList final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        sectionRole = CleanupList::lastRole + 1, // bool: the row heads a group
        trailingRole,                              // QString: a section's text at the right end
        suggestedKeepRole,                         // bool: the copy is the group's suggested keep
    };

    explicit DuplicatesList(const AppModel& model, QObject* parent);

    void reload();

    const CleanupList::Ticks& ticks() const { return ticks_; }
    void setTicked(const std::string& path, bool ticked);
    void clearTicks();

    // Whether `file` is the last copy of `group` that would stay.
    static bool isLocked(const OrletCore::DuplicateGroup& group, const OrletCore::DuplicateFile& file,
                         const CleanupList::Ticks& ticks);
    // The deletion items of the ticked copies, group by group in the model's order; a group whose
    // items cannot be made (no copy would stay) gives none. Ticks of no current group are ignored.
    std::vector<OrletCore::DeletionItem> tickedItems() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void ticksChanged();

private:
    struct Entry {
        std::uint32_t group;
        std::int32_t file; // -1: the group's section row
    };
    const OrletCore::DuplicateGroup* groupAt(const Entry& entry) const;

    const AppModel& model_;
    std::vector<Entry> entries_;
    std::vector<int> sectionRows_; // the row of each group's section
    CleanupList::Ticks ticks_;
};

} // namespace VeltraneOrlet
