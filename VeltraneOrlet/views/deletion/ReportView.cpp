/*
 * Builds the modal sheet that tells how a trash session ended, from its own copy of the report.
 * The constructor stacks the headline and warnings, the entry list and the buttons, then fits the
 * list's height. Opening the Trash and exporting leave the sheet open, while putting back and Done
 * close it. Closing runs through done(), which clears the AppModel's last report if it is still
 * this one.
 */
#include "VeltraneOrlet/views/deletion/ReportView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Exporter.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/deletion/ReportRowDelegate.hpp"
#include "VeltraneOrlet/views/deletion/DeletionRows.hpp"
#include "VeltraneOrlet/views/deletion/ReportEntriesModel.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace VeltraneOrlet {
namespace {

// An orange warning: the triangle symbol and the sentence.
QWidget* warningLabel(const char* text, const QString& name, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* symbol = pictureLabel(row);
    // The symbol's side is the height of a body line, and with the top alignment it stays beside
    // the first line when the sentence wraps.
    const int side = QFontMetrics(Fonts::body()).height();
    Icons::setSymbol(symbol, QStringLiteral("exclamationmark.triangle"), side, Theme::warning);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    QLabel* sentence = plainLabel(Text::of(text), row, {.tone = Theme::Tone::warning, .wraps = true});
    sentence->setObjectName(QStringLiteral("text"));
    layout->addWidget(sentence, 1);
    return row;
}

} // namespace

ReportView::ReportView(AppModel& model, OrletCore::DeletionReport report, QWidget* parent)
    : QDialog(parent), model_(model), report_(std::move(report))
{
    setObjectName(QStringLiteral("reportView"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    addTexts(*layout);
    addList(*layout);
    QPushButton* done = addButtons(*layout);

    // Needs addList() to have run, because the height comes from the view's model, delegate and
    // fixed width. Entries are counted whether expanded or not, which fits because addList() opens
    // the sections.
    list_->setFixedHeight(DeletionRows::fittedListHeight(*list_, listMinimumHeight, listMaximumHeight));
    done->setFocus();
}

void ReportView::addTexts(QBoxLayout& layout)
{
    QLabel* headline =
        plainLabel(Text::of(report_.headline()), this, {.font = Fonts::title3(QFont::DemiBold), .wraps = true});
    headline->setObjectName(QStringLiteral("headline"));
    layout.addWidget(headline);
    QLabel* trashNote = plainLabel(Text::of(OrletCore::DeletionReport::trashNote), this,
                                   {.tone = Theme::Tone::secondary, .wraps = true});
    trashNote->setObjectName(QStringLiteral("trashNote"));
    layout.addWidget(trashNote);

    // The session's stop reasons and the processes it could not look into, in this order.
    if (report_.journalFailed)
        layout.addWidget(warningLabel(Texts::journalFailedWarning, QStringLiteral("journalFailed"), this));
    // Each condition adds its line independently of the others, so a cancelled session whose
    // journal failed too shows both.
    if (report_.cancelled) {
        QLabel* cancelled =
            plainLabel(Text::of(Texts::cancelledLine), this, {.tone = Theme::Tone::secondary, .wraps = true});
        cancelled->setObjectName(QStringLiteral("cancelled"));
        layout.addWidget(cancelled);
    }
    // 0 adds no line, 1 has a sentence of its own, and from 2 on the number goes through
    // Text::counted().
    if (report_.uncheckedProcesses >= 1) {
        const QString line = report_.uncheckedProcesses == 1
                                 ? Text::of(Texts::uncheckedProcessLine)
                                 : Text::counted(Texts::uncheckedProcessesLine, report_.uncheckedProcesses);
        QLabel* unchecked = plainLabel(line, this,
                                       {.font = Fonts::caption(), .tone = Theme::Tone::secondary, .wraps = true});
        unchecked->setObjectName(QStringLiteral("uncheckedProcesses"));
        layout.addWidget(unchecked);
    }
    if (report_.uncheckedOutsideSandbox) {
        QLabel* outside = plainLabel(Text::of(Texts::uncheckedOutsideSandboxLine), this,
                                     {.font = Fonts::caption(), .tone = Theme::Tone::secondary, .wraps = true});
        outside->setObjectName(QStringLiteral("uncheckedOutsideSandbox"));
        layout.addWidget(outside);
    }
    if (report_.stoppedForMismatch)
        layout.addWidget(warningLabel(Texts::mismatchWarning, QStringLiteral("stoppedForMismatch"), this));
}

void ReportView::addList(QBoxLayout& layout)
{
    auto* entries = new ReportEntriesModel(report_, this);
    list_ = new RowView(RowView::Look::sheet, this);
    list_->setObjectName(QStringLiteral("entries"));
    list_->setModel(entries);
    list_->setItemDelegate(new ReportRowDelegate(list_));
    list_->setFixedWidth(sheetWidth - 2 * padding);
    // A tree view starts collapsed; left so, the list would show only its headings in a height
    // measured for the entries too.
    list_->expandToDepth(0); // the sections; their rows hold none
    layout.addWidget(list_);
}

QPushButton* ReportView::addButtons(QBoxLayout& layout)
{
    auto* buttons = new QHBoxLayout;
    // The buttons' bodies stand where the list stands; the room of their focus rings lies beyond.
    buttons->setContentsMargins(-FocusMark::ringRoom, 0, -FocusMark::ringRoom, 0);
    auto* openTrash = new QPushButton(Text::of(Texts::openTrash), this);
    openTrash->setObjectName(QStringLiteral("openTrash"));
    // Keeps Return with Done even when the focus has moved to this button; the put-back and export
    // buttons are set likewise.
    openTrash->setAutoDefault(false);
    connect(openTrash, &QPushButton::clicked, this, [this] { model_.openTrash(); });
    buttons->addWidget(openTrash);
    // With nothing moved there is nothing to put back, so a report of skipped items alone goes
    // without this button.
    if (!report_.moved.empty()) {
        auto* putBack = new QPushButton(Text::of(Texts::putBackAllFromSession), this);
        putBack->setObjectName(QStringLiteral("putBackAll"));
        putBack->setAutoDefault(false);
        connect(putBack, &QPushButton::clicked, this, [this] {
            // Runs to its end here; its outcome reaches the user as the window's put-back banner.
            model_.putBackSession(report_.sessionID);
            // Comes after the put-back and leads through done(), so the model's last report is
            // cleared as well if it is still this session's.
            accept();
        });
        buttons->addWidget(putBack);
    }
    buttons->addStretch(1);
    buttons->addWidget(exportButton());
    auto* done = new QPushButton(Text::of(Texts::done), this);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &ReportView::accept);
    buttons->addWidget(done);
    layout.addLayout(buttons);
    return done;
}

// The button only opens its menu; the work hangs on the two actions, which pass the sheet's own
// report_ with the format chosen. The menu is the button's child and is deleted with it.
QPushButton* ReportView::exportButton()
{
    auto* button = new QPushButton(Text::of(Texts::exportMenu), this);
    button->setObjectName(QStringLiteral("export"));
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("exportMenu"));
    connect(menu->addAction(Text::of(Texts::exportMarkdown)), &QAction::triggered, this,
            [this] { model_.exportReport(report_, Exporter::Format::markdown); });
    connect(menu->addAction(Text::of(Texts::exportJson)), &QAction::triggered, this,
            [this] { model_.exportReport(report_, Exporter::Format::json); });
    button->setMenu(menu);
    return button;
}

// Overrides the point where accept(), reject() and closing the window meet, so no button has to
// clear the report itself. The session ids are compared to leave a newer report alone: with this
// sheet on session A and the model already on B, nothing is cleared.
void ReportView::done(int result)
{
    // However the sheet closes, the report is forgotten; it lives on in the journal and exports.
    if (model_.lastReport() && model_.lastReport()->sessionID == report_.sessionID) model_.setLastReport(std::nullopt);
    // Comes last because it hides the dialog and emits finished; a listener then finds the report
    // already cleared.
    QDialog::done(result);
}

} // namespace VeltraneOrlet
