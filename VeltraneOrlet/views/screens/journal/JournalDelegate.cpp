/*
 * Draws the journal's rows, sizes them and turns their put-back button into a call of the owner's
 * callback. The kind, title and restorable flag come through the model's roles, the rest of a
 * record through JournalModel::entry(). Painting and hit testing share buttonRect(), so the button
 * answers where it is drawn, and sizeHint() and paint() both let the record's reason decide on a
 * third line, which keeps the text inside the row. Heights are measured once into heights_ and
 * dropped when a font change reaches the event filter.
 */
#include "VeltraneOrlet/views/screens/journal/JournalDelegate.hpp"

#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/SmallButton.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/TextLine.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace VeltraneOrlet {
namespace {

using Kind = JournalModel::Kind;
using Result = OrletCore::JournalEntry::Result;

constexpr int rowPadding = 6;     // above and below a row's texts
constexpr int iconWidth = 16;
constexpr int iconSpacing = 10;
constexpr int lineSpacing = 2;

struct Mark {
    const char* symbol;
    QColor color;
};

Mark markOf(Result result)
{
    switch (result) {
    case Result::trashed: return {"trash", Theme::accent()};
    case Result::skipped: return {"minus.circle", Theme::secondaryText()};
    case Result::restored: return {"arrow.uturn.backward.circle", Theme::secondary()};
    case Result::restoreFailed: return {"exclamationmark.circle", Theme::secondaryText()};
    }
    // Reached only by a value outside the four cases above, which is then drawn like a skipped
    // record.
    return {"minus.circle", Theme::secondaryText()};
}

// Only a trashed record with a recorded byte count has a size; for the others paint() leaves the
// title the full width.
std::optional<QString> sizeText(const OrletCore::JournalEntry& entry)
{
    if (entry.result != Result::trashed || !entry.bytes) return std::nullopt;
    return Text::of(OrletCore::ByteFormat::string(*entry.bytes));
}

void drawButton(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect, const QString& text,
                bool sunken)
{
    QStyleOptionButton button;
    // initFrom() fills the rect, state and font metrics from the whole list widget, so it has to
    // come before the lines that set them for this one button.
    button.initFrom(option.widget);
    button.rect = rect;
    button.text = text;
    button.fontMetrics = QFontMetrics(SmallButton::font());
    // The state is replaced, not added to, so that the list's own focus or hover does not show on
    // the button.
    button.state = QStyle::State_Enabled | (sunken ? QStyle::State_Sunken : QStyle::State_Raised);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    painter->save();
    painter->setFont(SmallButton::font());
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    painter->restore();
}

} // namespace

JournalDelegate::JournalDelegate(PutBack putBack, QObject* parent) : RowPartsDelegate({}, parent), putBack_(std::move(putBack))
{
    // The heights follow the application's font, which the list hears of.
    if (auto* list = qobject_cast<QWidget*>(parent)) list->installEventFilter(this);
}

bool JournalDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::FontChange) heights_ = {};
    // The list is no editor: the item delegate's own filter would take its Tab, Shift+Tab and
    // Escape, and close it as an editor on Return and when the focus leaves it.
    return QObject::eventFilter(watched, event);
}

// QRect::right() is the last pixel inside, left + width - 1, hence the + 1. In a row from 0 that
// is 400 wide, right() is 399; a button of 80 starts at 399 - 20 - 80 + 1 = 300 and ends at 379,
// which leaves the 20 pixels of sideMargin free.
QRect JournalDelegate::buttonRect(const QRect& row, Kind kind)
{
    const QSize size = SmallButton::sizeFor(JournalModel::putBackText(kind));
    return QRect(QPoint(row.right() - sideMargin - size.width() + 1, row.top() + (row.height() - size.height()) / 2),
                 size);
}

void JournalDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* list = qobject_cast<const JournalModel*>(index.model());
    if (list == nullptr) return;
    const Kind kind = static_cast<Kind>(index.data(JournalModel::kindRole).toInt());
    const bool restorable = index.data(JournalModel::restorableRole).toBool();
    const QRect row = option.rect;
    const QColor primary = option.palette.color(QPalette::Text);
    painter->save();

    // An exclusive edge, one past the last usable pixel: 380 for a row of 400 from 0. It moves
    // left as the button, then the size, takes its room, so those two have to be placed before the
    // texts are measured against it.
    int right = row.right() - sideMargin + 1; // the texts end here
    if (restorable) {
        const QRect button = buttonRect(row, kind);
        drawButton(painter, option, button, JournalModel::putBackText(kind), isHeld(index));
        right = button.left() - iconSpacing;
    }

    if (kind == Kind::session) {
        // The session's header: its time, on a shade of its own.
        painter->fillRect(row, Theme::hairline());
        const QRect line(row.left() + sideMargin, row.top(), right - row.left() - sideMargin, row.height());
        drawTextLine(painter, line, index.data().toString(), Fonts::callout(QFont::DemiBold), Theme::secondaryText());
        painter->restore();
        return;
    }

    // Not null here: the model answers Kind::entry only for an index that recordAt() resolves, and
    // entry() goes through the same lookup.
    const OrletCore::JournalEntry& record = *list->entry(index);
    const QFont body = Fonts::body();
    const QFont caption = Fonts::caption();
    const int bodyHeight = QFontMetrics(body).height();
    const int captionHeight = QFontMetrics(caption).height();
    int top = row.top() + rowPadding;
    // The size stands on the title's line.
    if (const std::optional<QString> size = sizeText(record)) {
        const int width = QFontMetrics(body).horizontalAdvance(*size);
        drawTextLine(painter, QRect(right - width, top, width, bodyHeight), *size, body, primary, Qt::ElideNone,
                     Qt::AlignRight);
        // The second line and the reason end at this edge too, so nothing runs under the size.
        right -= width + iconSpacing;
    }
    const int left = row.left() + sideMargin + iconWidth + iconSpacing;
    // A narrow list can push the right edge past the left one; the width then stays at 0 instead
    // of going negative.
    const int width = std::max(0, right - left);

    const Mark mark = markOf(record.result);
    // The icon is asked for at the device's pixel ratio, to stay sharp on dense screens; a painter
    // without a device counts as 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const QPixmap icon = Icons::pixmap(QString::fromLatin1(mark.symbol), iconWidth, mark.color, ratio);
    painter->drawPixmap(QRect(row.left() + sideMargin, top + (bodyHeight - iconWidth) / 2, iconWidth, iconWidth), icon);

    drawTextLine(painter, QRect(left, top, width, bodyHeight), index.data().toString(), body, primary);
    top += bodyHeight + lineSpacing;
    // The path as it was recorded, the home folder not abbreviated.
    drawTextLine(painter, QRect(left, top, width, captionHeight), Text::of(record.originalPath), caption,
                 Theme::secondaryText(), Qt::ElideMiddle);
    if (record.reason) {
        top += captionHeight + lineSpacing;
        drawTextLine(painter, QRect(left, top, width, captionHeight), Text::of(*record.reason), caption,
                     Theme::secondaryText());
    }
    painter->restore();
}

QSize JournalDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Heights& rows = heights();
    const auto* list = qobject_cast<const JournalModel*>(index.model());
    const OrletCore::JournalEntry* record = list ? list->entry(index) : nullptr;
    // No record means a session's header, or a model that is no JournalModel, which paint() leaves
    // blank.
    if (record == nullptr) return {option.rect.width(), rows.session};
    return {option.rect.width(), record->reason ? rows.threeLines : rows.twoLines};
}

// A session height of 0 marks the heights as not measured. Once measured it cannot be 0, as
// padded() adds 12 to whatever it is given. With a body line of 17, a caption of 14 and a button
// of 22, two lines take 17 + 16 + 12 = 45 and three take 61, while a header line of 16 gives way
// to the button: 22 + 12 = 34.
const JournalDelegate::Heights& JournalDelegate::heights() const
{
    if (heights_.session > 0) return heights_;
    const int buttonHeight = SmallButton::sizeFor(JournalModel::putBackText(Kind::entry)).height();
    const int body = QFontMetrics(Fonts::body()).height();
    const int caption = lineSpacing + QFontMetrics(Fonts::caption()).height();
    const auto padded = [&](int height) { return std::max(height, buttonHeight) + 2 * rowPadding; };
    heights_ = {padded(QFontMetrics(Fonts::callout()).height()), padded(body + caption), padded(body + 2 * caption)};
    return heights_;
}

RowPartsDelegate::Part JournalDelegate::partAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                          const QPoint& at) const
{
    const Kind kind = static_cast<Kind>(index.data(JournalModel::kindRole).toInt());
    // The restorable flag is asked first, since buttonRect() gives a place even for a row that
    // draws no button.
    const bool onButton = index.data(JournalModel::restorableRole).toBool() && buttonRect(option.rect, kind).contains(at);
    return onButton ? Part::button : Part::none;
}

void JournalDelegate::press(const QModelIndex& index)
{
    // After this event: putting back reloads the list under the view that is handling it.
    const Kind kind = static_cast<Kind>(index.data(JournalModel::kindRole).toInt());
    // Kind and id are taken by value now, because the index may no longer hold when the timer
    // fires. With the delegate as the timer's context, the call is dropped if the delegate is
    // destroyed before then.
    const std::string id = index.data(JournalModel::idRole).toString().toStdString();
    QTimer::singleShot(0, this, [this, kind, id] { putBack_(kind, id); });
}

// The button's tip comes before the record's. A session's header has no record, so away from its
// button it gives no tip.
std::optional<QString> JournalDelegate::tipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                              const QPoint& at) const
{
    if (partAt(option, index, at) == Part::button) {
        const Kind kind = static_cast<Kind>(index.data(JournalModel::kindRole).toInt());
        return RowView::withKey(JournalModel::putBackText(kind), RowView::activateKey());
    }
    const auto* list = qobject_cast<const JournalModel*>(index.model());
    const OrletCore::JournalEntry* record = list ? list->entry(index) : nullptr;
    if (record == nullptr) return std::nullopt;
    QString tip = Text::of(record->originalPath);
    if (record->reason) tip += QLatin1Char('\n') + Text::of(*record->reason);
    return Text::forTooltip(tip);
}

} // namespace VeltraneOrlet
