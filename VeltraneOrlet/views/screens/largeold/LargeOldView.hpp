#pragma once

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QPushButton;
class QWidget;

namespace VeltraneOrlet {

class AppModel;
class LargeOldModel;
class MoveButton;
class Picker;
class Spinner;
class TableView;

// The Large & Old screen: the large files and packages nobody used for a while, under filters that
// live in the model, with ticks handed to the confirmation sheet.
class LargeOldView final : public QWidget {
    Q_OBJECT

public:
    explicit LargeOldView(AppModel& model, QWidget* parent = nullptr);

    // Whether the header holds everything in one row.
    bool isWide() const { return wide_; }

    LargeOldModel& listModel() const { return *listModel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showQuery();
    void showContent();
    void arrangeHeader();

    AppModel& model_;
    LargeOldModel* listModel_;
    Picker* sizePicker_;
    Picker* agePicker_;
    QPushButton* kindsMenu_;
    QCheckBox* systemItems_;
    Spinner* spinner_;
    MoveButton* moveButton_;
    QWidget* filters_;
    QHBoxLayout* wideRow_;
    QWidget* narrowRow_;
    QStackedWidget* content_;
    QWidget* scanFirst_;
    QLabel* emptyText_;
    TableView* table_;
    bool wide_ = true;
};

} // namespace VeltraneOrlet
