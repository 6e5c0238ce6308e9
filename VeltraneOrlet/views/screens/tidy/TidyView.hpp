#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace VeltraneOrlet {

class AppModel;
class BrokenShortcutModel;
class EmptyFolderModel;
class ItemsModel;
class MoveButton;
class Picker;
class Spinner;
class TableView;

// The Tidy screen: empty folders under an age filter kept in the model, and broken shortcuts, one
// list at a time; the shown list's ticks go to the confirmation sheet.
class TidyView final : public QWidget {
    Q_OBJECT

public:
    enum Tab { emptyFolders = 0, brokenShortcuts = 1 };

    explicit TidyView(AppModel& model, QWidget* parent = nullptr);

    int tab() const { return tab_; }
    void setTab(int tab);

    EmptyFolderModel& folderModel() const { return *folderModel_; }
    BrokenShortcutModel& shortcutModel() const { return *shortcutModel_; }
    // The list the tab shows.
    ItemsModel& shownModel() const;

private:
    void showAge();
    void showContent();

    AppModel& model_;
    EmptyFolderModel* folderModel_;
    BrokenShortcutModel* shortcutModel_;
    int tab_ = emptyFolders;
    std::optional<double> shownAge_;
    QPushButton* tabButtons_[2];
    Picker* agePicker_;
    Spinner* spinner_;
    MoveButton* moveButton_;
    QStackedWidget* content_;
    QWidget* scanFirst_;
    QLabel* noFolders_;
    QLabel* noShortcuts_;
    TableView* folderTable_;
    TableView* shortcutTable_;
};

} // namespace VeltraneOrlet
