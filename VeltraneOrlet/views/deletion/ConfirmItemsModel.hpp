#pragma once

#include "OrletCore/deletion/DeletionItem.hpp"

#include <QAbstractListModel>

#include <vector>

namespace VeltraneOrlet {

// The items of a confirmation request as list rows, in the request's order. Every text is the
// record's own, to be drawn as plain text.
class ConfirmItemsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        titleRole = Qt::DisplayRole, // the item's title
        pathRole = Qt::UserRole + 1, // where it lies
        estimateRole,                // "about 1.2 GB"
        keepRole,                    // "Keeping: " + the copy that stays, or nothing
        noteRole,                    // the item's note, or nothing
        idRole,                      // the row's identity
    };

    explicit ConfirmItemsModel(std::vector<OrletCore::DeletionItem> items, QObject* parent = nullptr);

    const std::vector<OrletCore::DeletionItem>& items() const { return items_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<OrletCore::DeletionItem> items_;
};

} // namespace VeltraneOrlet
