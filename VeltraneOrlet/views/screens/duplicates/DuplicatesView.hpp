#pragma once

#include "VeltraneOrlet/views/frame/CleanupScreen.hpp"

class QLabel;
class QProgressBar;
class QPushButton;

namespace VeltraneOrlet {

class DuplicatesModel;
class ElidedLabel;
class RowView;

// The Duplicates screen: starts and stops the model's search, lists the groups of identical copies
// and hands the ticked copies, each naming the copy that stays, to the confirmation sheet.
class DuplicatesView final : public CleanupScreen {
    Q_OBJECT

public:
    explicit DuplicatesView(AppModel& model, QWidget* parent = nullptr);

    DuplicatesModel& listModel() const { return *listModel_; }

private:
    void addSearch();
    void addList();
    void showSearch();
    void showContent() override;

    DuplicatesModel* listModel_;
    Picker* sizePicker_;
    QPushButton* searchButton_;
    ElidedLabel* stopped_;
    Spinner* spinner_;
    QProgressBar* progressBar_;
    QLabel* groupsFound_;
    QPushButton* cancelButton_;
    QLabel* emptyTitle_;
    RowView* groups_;
    ContentPages pages_;
};

} // namespace VeltraneOrlet
