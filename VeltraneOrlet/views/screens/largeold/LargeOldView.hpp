#pragma once

#include "VeltraneOrlet/views/frame/CleanupScreen.hpp"

class QCheckBox;
class QHBoxLayout;
class QPushButton;

namespace VeltraneOrlet {

class LargeOldModel;
class TableView;

// The Large & Old screen: the large files and packages nobody used for a while, under filters that
// live in the model, with ticks handed to the confirmation sheet.
class LargeOldView final : public CleanupScreen {
    Q_OBJECT

public:
    explicit LargeOldView(AppModel& model, QWidget* parent = nullptr);

    // Whether the header holds everything in one row.
    bool isWide() const { return wide_; }

    LargeOldModel& listModel() const { return *listModel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addFilters();
    void addKindsMenu();
    void addList();
    void showQuery();
    void showContent() override;
    void arrangeHeader();

    LargeOldModel* listModel_;
    Picker* sizePicker_;
    Picker* agePicker_;
    QPushButton* kindsMenu_;
    QCheckBox* systemItems_;
    Spinner* spinner_;
    QWidget* filters_;
    QHBoxLayout* wideRow_;
    QWidget* narrowRow_;
    TableView* table_;
    ContentPages pages_;
    bool wide_ = true;
};

} // namespace VeltraneOrlet
