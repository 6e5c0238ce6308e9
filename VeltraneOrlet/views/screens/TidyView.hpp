#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace VeltraneOrlet {

class AppModel;
class BrokenShortcutList;
class EmptyFolderList;
class Spinner;

namespace CleanupList {
class ItemsModel;
class MoveButton;
class Picker;
class Table;
} // namespace CleanupList

// The Tidy screen: empty folders under an age filter kept in the model, and broken shortcuts, one
// list at a time; the shown list's ticks go to the confirmation sheet.
class TidyView final : public QWidget {
    Q_OBJECT

public:
    enum Tab { emptyFolders = 0, brokenShortcuts = 1 };

    explicit TidyView(AppModel& model, QWidget* parent = nullptr);

    int tab() const { return tab_; }
    void setTab(int tab);

    EmptyFolderList& folders() const { return *folders_; }
    BrokenShortcutList& shortcuts() const { return *shortcuts_; }
    // The list the tab shows.
    CleanupList::ItemsModel& shown() const;

private:
    void showAge();
    void showContent();

    AppModel& model_;
    EmptyFolderList* folders_;
    BrokenShortcutList* shortcuts_;
    int tab_ = emptyFolders;
    std::optional<double> shownAge_;
    QPushButton* tabButtons_[2];
    CleanupList::Picker* agePicker_;
    Spinner* spinner_;
    CleanupList::MoveButton* moveButton_;
    QStackedWidget* content_;
    QWidget* scanFirst_;
    QLabel* noFolders_;
    QLabel* noShortcuts_;
    CleanupList::Table* folderTable_;
    CleanupList::Table* shortcutTable_;
};

} // namespace VeltraneOrlet
