#pragma once

#include "VeltraneOrlet/views/screens/JournalList.hpp"

#include <QWidget>

class QStackedLayout;
class QPushButton;

namespace VeltraneOrlet {

class AppModel;
class RowList;

// The Journal screen: every record of the journal by session, newest first, with put back of a
// record or of a whole session, and export of the whole journal.
class JournalView final : public QWidget {
    Q_OBJECT

public:
    explicit JournalView(AppModel& model, QWidget* parent = nullptr);

    RowList* list() const { return view_; }
    JournalList& journalList() { return list_; }
    QPushButton* exportButton() const { return export_; }

private:
    void reload();

    AppModel& model_;
    JournalList list_;
    QStackedLayout* body_;
    RowList* view_;
    QPushButton* export_;
};

} // namespace VeltraneOrlet
