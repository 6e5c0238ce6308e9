#pragma once

#include "VeltraneOrlet/model/AppModel.hpp"

#include <QDialog>

#include <cstdint>
#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTreeView;

namespace VeltraneOrlet {

class ConfirmItemsModel;

// The one confirmation before anything moves to the Trash: what will move, where it lies, what
// stays behind and about how much it frees. Two answers only: Cancel (Escape), which forgets the
// request, and the move button (Return), which hands exactly these items to the model's trash
// session. The list is never changed here; the session checks each item again.
class ConfirmTrashSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 600, padding = 24, spacing = 16;
    static constexpr int listMinimumHeight = 120, listMaximumHeight = 320;

    // The sheet of one request: its items, and its id to tell whether the pending request is still
    // this one when the sheet closes.
    ConfirmTrashSheet(AppModel& model, AppModel::ConfirmRequest request, QWidget* parent = nullptr);

    const std::vector<OrletCore::DeletionItem>& items() const;
    QTreeView* listView() const { return list_; }
    QPushButton* moveButton() const { return move_; }

    // Cancel, Escape or closing the window: the request is forgotten (when it is still this
    // sheet's) and the sheet closes.
    void reject() override;


private:
    // The title with the count and the explanation; the items; the total and the two buttons.
    void addTexts(QBoxLayout& layout, long long count);
    void addList(QBoxLayout& layout);
    void addButtons(QBoxLayout& layout, long long count, std::uint64_t total);

    AppModel& model_;
    std::string requestID_;
    ConfirmItemsModel* rows_;
    QTreeView* list_;
    QPushButton* move_;
};

} // namespace VeltraneOrlet
