#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace VeltraneOrlet {

class AppModel;
class DuplicatesModel;
class MoveButton;
class Picker;
class RowView;
class Spinner;

// The Duplicates screen: starts and stops the model's search, lists the groups of identical copies
// and hands the ticked copies, each naming the copy that stays, to the confirmation sheet.
class DuplicatesView final : public QWidget {
    Q_OBJECT

public:
    explicit DuplicatesView(AppModel& model, QWidget* parent = nullptr);

    DuplicatesModel& listModel() const { return *listModel_; }

private:
    void showSearch();
    void showContent();

    AppModel& model_;
    DuplicatesModel* listModel_;
    Picker* sizePicker_;
    QPushButton* searchButton_;
    Spinner* spinner_;
    QProgressBar* progressBar_;
    QLabel* groupsFound_;
    QPushButton* cancelButton_;
    MoveButton* moveButton_;
    QStackedWidget* content_;
    QWidget* scanFirst_;
    QWidget* emptyTexts_;
    QLabel* emptyTitle_;
    RowView* groups_;
};

} // namespace VeltraneOrlet
