/*
 * Shows the trash journal as sessions with their records, paints the rows, and lets the user put
 * back one record or a whole session. The list groups the records and encodes the two levels in
 * the internal id of its indexes. The delegate draws rows from the list's roles and records, and
 * reports a click on a row's button through a callback with the kind and identifier. The view
 * connects that callback, the keyboard and the row actions to the app model, and rebuilds the list
 * whenever the model says the journal changed.
 */
#include "VeltraneOrlet/views/screens/JournalView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Exporter.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Divider.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/SmallButton.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/RowList.hpp"
#include "VeltraneOrlet/views/screens/SectionList.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QPushButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace VeltraneOrlet {
namespace {

using Kind = JournalList::Kind;
using Result = OrletCore::JournalEntry::Result;

constexpr int sideMargin = 20;    // left and right of every row, as the header
constexpr int rowPadding = 6;     // above and below a row's texts
constexpr int iconWidth = 16;
constexpr int iconSpacing = 10;
constexpr int lineSpacing = 2;
// All bits set, a value no session's row can reach, as rows are non-negative ints. A record's
// index carries its session's row instead, so the id alone tells the level.
constexpr quintptr sessionRow = ~quintptr(0); // the internal id of a session's index

QString buttonText(Kind kind) { return Text::of(kind == Kind::session ? Texts::putBackAll : Texts::putBack); }

struct Mark {
    const char* symbol;
    QColor color;
};

// The switch has no default, so a compiler can warn when a new result is added; the return after
// it covers values outside the enumeration.
Mark markOf(Result result)
{
    switch (result) {
    case Result::trashed: return {"trash", Theme::accent()};
    case Result::skipped: return {"minus.circle", Theme::secondaryText()};
    case Result::restored: return {"arrow.uturn.backward.circle", Theme::secondary()};
    case Result::restoreFailed: return {"exclamationmark.circle", Theme::secondaryText()};
    }
    return {"minus.circle", Theme::secondaryText()};
}

// Sizes are shown for records of items moved to the trash, and then only if the size was recorded.
// Other results give nothing, and the title gets the full line.
std::optional<QString> sizeText(const OrletCore::JournalEntry& entry)
{
    if (entry.result != Result::trashed || !entry.bytes) return std::nullopt;
    return Text::of(OrletCore::ByteFormat::string(*entry.bytes));
}

// Paints an imitation of a push button with the widget's own style, since the rows hold no real
// widgets. The state set here replaces what initFrom() took from the list, so the list's focus or
// hover does not show on the button. Without a widget the application's style steps in.
void drawButton(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect, const QString& text,
                bool sunken)
{
    QStyleOptionButton button;
    button.initFrom(option.widget);
    button.rect = rect;
    button.text = text;
    button.fontMetrics = QFontMetrics(SmallButton::font());
    button.state = QStyle::State_Enabled | (sunken ? QStyle::State_Sunken : QStyle::State_Raised);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    painter->save();
    painter->setFont(SmallButton::font());
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    painter->restore();
}

} // namespace

// Each record joins the group of its session, which is made on first sight. The group's time moves
// back whenever an earlier record turns up: records at 10:05 and 10:02 give 10:02, whichever comes
// first in the journal.
std::vector<SessionGroup> sessionGroups(const std::vector<OrletCore::JournalEntry>& entries)
{
    std::vector<SessionGroup> groups;
    std::map<std::string, std::size_t, std::less<>> byID;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const OrletCore::JournalEntry& entry = entries[i];
        // groups.size() is the position the new group will get from the push_back that follows;
        // for a known session the map keeps the old position and added is false.
        auto [found, added] = byID.try_emplace(entry.sessionID, groups.size());
        if (added) groups.push_back({entry.sessionID, entry.time, {}});
        SessionGroup& group = groups[found->second];
        group.time = std::min(group.time, entry.time);
        group.entries.push_back(i);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const SessionGroup& a, const SessionGroup& b) { return a.time > b.time; });
    return groups;
}

// MARK: - The list

JournalList::JournalList(QObject* parent) : QAbstractItemModel(parent) {}

// The groups refer to records by position, so both change between the begin and end of one reset
// and the view never sees one without the other. The reset also invalidates persistent indexes,
// among them the delegate's pressed row.
void JournalList::reset(std::vector<OrletCore::JournalEntry> entries, std::set<std::string> restorable)
{
    beginResetModel();
    entries_ = std::move(entries);
    restorable_ = std::move(restorable);
    groups_ = sessionGroups(entries_);
    endResetModel();
}

// Accepts both levels: a session's index names the group by its row, a record's by its internal
// id.
const SessionGroup* JournalList::group(const QModelIndex& index) const
{
    if (!index.isValid()) return nullptr;
    const std::size_t row = index.internalId() == sessionRow ? static_cast<std::size_t>(index.row()) : index.internalId();
    return row < groups_.size() ? &groups_[row] : nullptr;
}

const OrletCore::JournalEntry* JournalList::entry(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == sessionRow) return nullptr;
    const SessionGroup* owner = group(index);
    if (owner == nullptr || static_cast<std::size_t>(index.row()) >= owner->entries.size()) return nullptr;
    return &entries_[owner->entries[static_cast<std::size_t>(index.row())]];
}

bool JournalList::sessionRestorable(const SessionGroup& group) const
{
    return std::any_of(group.entries.begin(), group.entries.end(),
                       [&](std::size_t i) { return restorable_.contains(entries_[i].id); });
}

// For the third record of the second session, the result has row 2 and internal id 1. Records have
// no children, so a parent that is not a session gives an invalid index. The parent's row is used
// unchecked and must come from the list's present state.
QModelIndex JournalList::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return static_cast<std::size_t>(row) < groups_.size() ? createIndex(row, 0, sessionRow) : QModelIndex();
    if (parent.internalId() != sessionRow) return {};
    const SessionGroup& owner = groups_[static_cast<std::size_t>(parent.row())];
    if (static_cast<std::size_t>(row) >= owner.entries.size()) return {};
    return createIndex(row, 0, static_cast<quintptr>(parent.row()));
}

// Must mirror index(): the id stored in a record is the row of its session, and the session's own
// index is rebuilt from it with the marker id. Tree views rely on the two agreeing.
QModelIndex JournalList::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == sessionRow) return {};
    return createIndex(static_cast<int>(child.internalId()), 0, sessionRow);
}

int JournalList::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return static_cast<int>(groups_.size());
    if (parent.internalId() != sessionRow) return 0;
    return static_cast<int>(groups_[static_cast<std::size_t>(parent.row())].entries.size());
}

int JournalList::columnCount(const QModelIndex&) const { return 1; }

// Tries the index as a record first; entry() gives null for a session, and the lower half then
// answers. An index that fits neither gives an empty value.
QVariant JournalList::data(const QModelIndex& index, int role) const
{
    if (const OrletCore::JournalEntry* record = entry(index)) {
        const bool restorable = restorable_.contains(record->id);
        switch (role) {
        case Qt::DisplayRole: return Text::of(record->title);
        case kindRole: return static_cast<int>(Kind::entry);
        case restorableRole: return restorable;
        case idRole: return Text::of(record->id);
        case Qt::AccessibleDescriptionRole: {
            // What the row shows under its title, and the button it carries.
            QStringList lines{Text::of(record->originalPath)};
            if (record->reason) lines << Text::of(*record->reason);
            if (restorable) lines << RowList::withKey(buttonText(Kind::entry), RowList::activateKey());
            return lines.join(QLatin1Char('\n'));
        }
        default: return {};
        }
    }
    const SessionGroup* session = group(index);
    if (session == nullptr) return {};
    switch (role) {
    case Qt::DisplayRole: return Format::date(session->time, true);
    case kindRole: return static_cast<int>(Kind::session);
    case restorableRole: return sessionRestorable(*session);
    case idRole: return Text::of(session->id);
    case Qt::AccessibleDescriptionRole:
        if (sessionRestorable(*session)) return RowList::withKey(buttonText(Kind::session), RowList::activateKey());
        return {};
    default: return {};
    }
}

// Rows are enabled but not selectable; the view acts on the current row instead.
Qt::ItemFlags JournalList::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// MARK: - The rows

JournalDelegate::JournalDelegate(PutBack putBack, QObject* parent) : QStyledItemDelegate(parent), putBack_(std::move(putBack))
{
}

// Painting, clicks and tooltips all take the button's place from here, so it is clickable exactly
// where it is drawn. In a row from 0 to 399, a button 60 wide starts at 399 - 20 - 60 + 1 = 320
// and leaves 20 pixels free at its right.
QRect JournalDelegate::buttonRect(const QRect& row, Kind kind)
{
    const QSize size = SmallButton::sizeFor(buttonText(kind));
    return QRect(QPoint(row.right() - sideMargin - size.width() + 1, row.top() + (row.height() - size.height()) / 2),
                 size);
}

// Works from right to left: the button, then the size, each moving the right limit inward, so that
// the texts get what remains and are cut before they run into either.
void JournalDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* list = qobject_cast<const JournalList*>(index.model());
    if (list == nullptr) return;
    const Kind kind = static_cast<Kind>(index.data(JournalList::kindRole).toInt());
    const bool restorable = index.data(JournalList::restorableRole).toBool();
    const QRect row = option.rect;
    const QColor primary = option.palette.color(QPalette::Text);
    painter->save();

    // This is the first pixel past the texts, not the last one inside: 380 for a row from 0 to
    // 399. Widths can then be taken as right minus left without a correction.
    int right = row.right() - sideMargin + 1; // the texts end here
    if (restorable) {
        const QRect button = buttonRect(row, kind);
        drawButton(painter, option, button, buttonText(kind), pressed_ == index);
        right = button.left() - iconSpacing;
    }

    if (kind == Kind::session) {
        // The session's header: its time, on a shade of its own.
        painter->fillRect(row, Theme::hairline());
        const QRect line(row.left() + sideMargin, row.top(), right - row.left() - sideMargin, row.height());
        SectionList::drawLine(painter, line, index.data().toString(), Fonts::callout(QFont::DemiBold), Theme::secondaryText());
        // This branch leaves early, so it must undo the save() above itself.
        painter->restore();
        return;
    }

    // The pointer cannot be null here: data() reports Kind::entry only when entry() finds a
    // record, and an empty value would read as 0, which is Kind::session.
    const OrletCore::JournalEntry& record = *list->entry(index);
    const QFont body = Fonts::body();
    const QFont caption = Fonts::caption();
    const int bodyHeight = QFontMetrics(body).height();
    const int captionHeight = QFontMetrics(caption).height();
    int top = row.top() + rowPadding;
    // The size stands on the title's line.
    if (const std::optional<QString> size = sizeText(record)) {
        const int width = QFontMetrics(body).horizontalAdvance(*size);
        SectionList::drawLine(painter, QRect(right - width, top, width, bodyHeight), *size, body, primary, Qt::ElideNone,
                 Qt::AlignRight);
        // The limit moves for the lines below as well, so path and reason end in line with the
        // title and not under the size.
        right -= width + iconSpacing;
    }
    const int left = row.left() + sideMargin + iconWidth + iconSpacing;
    const int width = std::max(0, right - left);

    const Mark mark = markOf(record.result);
    // The icon is asked for at the device's pixel ratio, to stay sharp on high-density screens.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const QPixmap icon = Icons::pixmap(QString::fromLatin1(mark.symbol), iconWidth, mark.color, ratio);
    painter->drawPixmap(QRect(row.left() + sideMargin, top + (bodyHeight - iconWidth) / 2, iconWidth, iconWidth), icon);

    SectionList::drawLine(painter, QRect(left, top, width, bodyHeight), index.data().toString(), body, primary);
    top += bodyHeight + lineSpacing;
    // The path as it was recorded, the home folder not abbreviated.
    SectionList::drawLine(painter, QRect(left, top, width, captionHeight), Text::of(record.originalPath), caption,
             Theme::secondaryText(), Qt::ElideMiddle);
    if (record.reason) {
        top += captionHeight + lineSpacing;
        SectionList::drawLine(painter, QRect(left, top, width, captionHeight), Text::of(*record.reason), caption,
                 Theme::secondaryText());
    }
    painter->restore();
}

// Must allow for the lines paint() draws. With a body height of 16 and a caption height of 13, a
// record with a reason needs 16 + 2 * (2 + 13) = 46, plus 12 of padding, so 58. The button's
// height counts even in rows without one, so whether a record can be put back does not change its
// row's height.
QSize JournalDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int buttonHeight = SmallButton::sizeFor(buttonText(Kind::entry)).height();
    if (static_cast<Kind>(index.data(JournalList::kindRole).toInt()) == Kind::session)
        return {option.rect.width(), std::max(QFontMetrics(Fonts::callout()).height(), buttonHeight) + 2 * rowPadding};
    const auto* list = qobject_cast<const JournalList*>(index.model());
    const OrletCore::JournalEntry* record = list ? list->entry(index) : nullptr;
    const int lines = record != nullptr && record->reason ? 2 : 1;
    const int height = QFontMetrics(Fonts::body()).height() + lines * (lineSpacing + QFontMetrics(Fonts::caption()).height());
    return {option.rect.width(), std::max(height, buttonHeight) + 2 * rowPadding};
}

// A click counts when both press and release fall on the button of the same row. The press
// remembers the row, which also draws the button sunken, and the release compares and forgets it.
// A double click's second press arrives as its own event type and is treated as a press, or the
// second of two quick clicks would be lost.
bool JournalDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Kind kind = static_cast<Kind>(index.data(JournalList::kindRole).toInt());
    const bool onButton = mouse->button() == Qt::LeftButton && index.data(JournalList::restorableRole).toBool() &&
                          buttonRect(option.rect, kind).contains(mouse->position().toPoint());
    if (event->type() != QEvent::MouseButtonRelease) {
        // A press beside the button clears an earlier row, so a later release on that row's button
        // does nothing. The index is persistent so that it follows its row or turns invalid when
        // the list changes.
        pressed_ = onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
        return onButton;
    }
    const bool clicked = onButton && pressed_ == index;
    pressed_ = QPersistentModelIndex();
    if (!clicked) return false;
    // After this event: putting back reloads the list under the view that is handling it.
    const std::string id = index.data(JournalList::idRole).toString().toStdString();
    // Kind and identifier are captured by value because the index may no longer be valid when the
    // timer fires. With the delegate as context, the call is dropped if the delegate is destroyed
    // first.
    QTimer::singleShot(0, this, [this, kind, id] { putBack_(kind, id); });
    return true;
}

// Over the button, the tip gives its text and key. Elsewhere on a record it gives the full path
// and the reason, which the row may show cut. Session rows and other events go to the base class.
bool JournalDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    const Kind kind = static_cast<Kind>(index.data(JournalList::kindRole).toInt());
    if (event->type() == QEvent::ToolTip && index.data(JournalList::restorableRole).toBool() &&
        buttonRect(option.rect, kind).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), RowList::withKey(buttonText(kind), RowList::activateKey()), view);
        return true;
    }
    const auto* list = qobject_cast<const JournalList*>(index.model());
    const OrletCore::JournalEntry* record = list ? list->entry(index) : nullptr;
    if (event->type() != QEvent::ToolTip || record == nullptr) return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip = Text::of(record->originalPath);
    if (record->reason) tip += QLatin1Char('\n') + Text::of(*record->reason);
    QToolTip::showText(event->globalPos(), Text::forTooltip(tip), view);
    return true;
}

// MARK: - The screen

JournalView::JournalView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("journalView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(sideMargin, 14, sideMargin, 14);
    auto* title = new QLabel(Text::of(Texts::journalTitle), this);
    title->setFont(Fonts::title3(QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    export_ = new QPushButton(Text::of(Texts::exportMenu), this);
    export_->setObjectName(QStringLiteral("journalExport"));
    auto* menu = new QMenu(export_);
    connect(menu->addAction(Text::of(Texts::exportMarkdown)), &QAction::triggered, this,
            [this] { model_.exportJournal(Exporter::Format::markdown); });
    connect(menu->addAction(Text::of(Texts::exportJson)), &QAction::triggered, this,
            [this] { model_.exportJournal(Exporter::Format::json); });
    // The button opens the menu, so exporting starts from one of its two actions and the button
    // needs no click handler.
    export_->setMenu(menu);
    header->addWidget(export_);
    layout->addLayout(header);

    layout->addWidget(new Divider(this));

    body_ = new QStackedLayout();
    auto* empty = new QLabel(Text::of(Texts::journalEmpty), this);
    empty->setObjectName(QStringLiteral("journalEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    Theme::setTone(empty, Theme::Tone::secondary);
    body_->addWidget(empty);

    view_ = new RowList(this);
    view_->setObjectName(QStringLiteral("journalList"));
    SectionList::configure(view_);
    view_->setFrameShape(QFrame::NoFrame);
    // The view does not take ownership of its model; list_ is a member of this screen.
    view_->setModel(&list_);
    // The single way to put something back, copied into the delegate, the key handler and the row
    // actions, so that all three behave alike.
    const auto putBack = [this](Kind kind, const std::string& id) {
        if (kind == Kind::session) model_.putBackSession(id);
        else model_.putBackEntry(id);
    };
    view_->setItemDelegate(new JournalDelegate(putBack, view_));
    // Space or Return puts back the current record, or the whole session on its header.
    const auto kindOf = [](const QModelIndex& row) { return static_cast<Kind>(row.data(JournalList::kindRole).toInt()); };
    const auto idOf = [](const QModelIndex& row) { return row.data(JournalList::idRole).toString().toStdString(); };
    view_->setActivate(
        [putBack, kindOf, idOf](const QModelIndex& row) {
            if (row.data(JournalList::restorableRole).toBool()) putBack(kindOf(row), idOf(row));
        },
        true);
    // The action stores kind and identifier rather than the index, so it still names the right
    // record if the list is rebuilt before it runs. Rows with nothing to put back offer no
    // actions.
    view_->setRowActions([putBack, kindOf, idOf](const QModelIndex& row) {
        std::vector<RowList::Action> actions;
        if (row.data(JournalList::restorableRole).toBool())
            actions.push_back({buttonText(kindOf(row)), RowList::activateKey(),
                               [putBack, kind = kindOf(row), id = idOf(row)] { putBack(kind, id); }});
        return actions;
    });
    // Added second, after the empty text: reload() picks the page by these positions, 0 and 1.
    body_->addWidget(view_);
    layout->addLayout(body_, 1);

    // The signal covers later changes; the direct call fills the list with what the journal
    // already holds.
    connect(&model_, &AppModel::journalEntriesChanged, this, &JournalView::reload);
    reload();
}

void JournalView::reload()
{
    // The restorable set reads the journal: once per update, shared by every row.
    list_.reset(model_.journalEntries(), model_.restorableIDs());
    // A model reset makes the tree forget which branches were open, so the sessions are expanded
    // again after each one.
    view_->expandAll();
    body_->setCurrentIndex(list_.groups().empty() ? 0 : 1);
}

} // namespace VeltraneOrlet
