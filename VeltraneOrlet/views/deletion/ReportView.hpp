#pragma once

#include "OrletCore/deletion/DeletionReport.hpp"

#include <QDialog>

class QBoxLayout;
class QPushButton;
class QTreeView;

namespace VeltraneOrlet {

class AppModel;

// The result of one trash session, shown as it ends: how much moved, why the session stopped
// early if it did, what moved and what was skipped with each reason, and the ways back (put the
// whole session back, open the Trash, export the report). Closing it, by any means, forgets the
// model's last report.
class ReportView final : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560, padding = 24, spacing = 14;
    static constexpr int listMinimumHeight = 140, listMaximumHeight = 320;

    ReportView(AppModel& model, OrletCore::DeletionReport report, QWidget* parent = nullptr);

    const OrletCore::DeletionReport& report() const { return report_; }
    QTreeView* listView() const { return list_; }

    void done(int result) override;

private:
    // The headline, the note on the Trash, and why the session stopped early if it did.
    void addTexts(QBoxLayout& layout);
    // What moved and what was skipped, by section.
    void addList(QBoxLayout& layout);
    // The ways back and "Done", which it gives.
    QPushButton* addButtons(QBoxLayout& layout);
    QPushButton* exportButton();

    AppModel& model_;
    OrletCore::DeletionReport report_;
    QTreeView* list_;
};

} // namespace VeltraneOrlet
