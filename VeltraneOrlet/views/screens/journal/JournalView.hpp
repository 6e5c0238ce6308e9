#pragma once

#include "VeltraneOrlet/views/screens/journal/JournalModel.hpp"

#include <QWidget>

class QBoxLayout;
class QStackedLayout;
class QPushButton;

namespace VeltraneOrlet {

class AppModel;
class RowView;

// The Journal screen: every record of the journal by session, newest first, with put back of a
// record or of a whole session, and export of the whole journal.
class JournalView final : public QWidget {
    Q_OBJECT

public:
    explicit JournalView(AppModel& model, QWidget* parent = nullptr);

    RowView* listView() const { return listView_; }
    JournalModel& listModel() { return listModel_; }
    QPushButton* exportButton() const { return export_; }

private:
    // The title and the export menu.
    void addHeader(QBoxLayout& layout);
    void reload();
    // The list, or the text that nothing was ever moved when there is nothing to list.
    void showBody();

    AppModel& model_;
    JournalModel listModel_;
    QStackedLayout* body_;
    RowView* listView_;
    QPushButton* export_;
};

} // namespace VeltraneOrlet
