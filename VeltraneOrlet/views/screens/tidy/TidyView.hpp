#pragma once

#include "VeltraneOrlet/views/frame/CleanupScreen.hpp"

#include <optional>

class QPushButton;

namespace VeltraneOrlet {

class BrokenShortcutModel;
class EmptyFolderModel;
class ItemsModel;

// The Tidy screen: empty folders under an age filter kept in the model, and broken shortcuts, one
// list at a time; the shown list's ticks go to the confirmation sheet.
class TidyView final : public CleanupScreen {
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
    QWidget* listSwitch();
    void markChosen(QPushButton& segment);
    void addLists();
    void showAge();
    void showContent() override;

    EmptyFolderModel* folderModel_;
    BrokenShortcutModel* shortcutModel_;
    int tab_ = emptyFolders;
    std::optional<double> shownAge_;
    QPushButton* tabButtons_[2];
    Picker* agePicker_;
    Spinner* spinner_;
    ContentPages folderPages_;
    ContentPages shortcutPages_;
};

} // namespace VeltraneOrlet
