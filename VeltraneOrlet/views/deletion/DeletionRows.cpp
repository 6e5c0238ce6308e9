#include "VeltraneOrlet/views/deletion/DeletionRows.hpp"

#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmItemsModel.hpp"
#include "VeltraneOrlet/views/deletion/ReportEntriesModel.hpp"

#include <QAbstractItemView>
#include <QPainter>

namespace VeltraneOrlet {
namespace {

// The width the row's texts may take: the row's own when it has one, else the view's visible width.
int textWidth(const QStyleOptionViewItem& option, int sideMargin)
{
    int width = option.rect.width();
    if (width <= 0)
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) width = view->viewport()->width();
    return std::max(width - 2 * sideMargin, 1);
}

// The height of a text wrapped at `width`; 0 for no text.
int wrappedHeight(const QFont& font, const QString& text, int width)
{
    if (text.isEmpty()) return 0;
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

void drawLine(QPainter* painter, const QRect& rect, const QFont& font, const QColor& color, const QString& text,
              Qt::TextElideMode mode, Qt::Alignment alignment = Qt::AlignLeft)
{
    painter->setFont(font);
    painter->setPen(color);
    const QString shown = Text::elided(Text::oneLine(text), font, mode, rect.width());
    painter->drawText(rect, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

void drawWrapped(QPainter* painter, const QRect& rect, const QFont& font, const QColor& color, const QString& text)
{
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

QColor primaryText(const QStyleOptionViewItem& option)
{
    return option.palette.color(QPalette::Text);
}

// Adds the heights of `parent`'s rows and their children's to `height` until it passes `maximum`.
void addRowHeights(const QAbstractItemView& view, const QStyleOptionViewItem& option, const QModelIndex& parent,
                   int maximum, int& height)
{
    const QAbstractItemModel& model = *view.model();
    for (int row = 0; row < model.rowCount(parent) && height <= maximum; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        height += view.itemDelegate()->sizeHint(option, index).height();
        addRowHeights(view, option, index, maximum, height);
    }
}

} // namespace

int fittedListHeight(const QAbstractItemView& view, int minimum, int maximum)
{
    const int frame = view.frameWidth();
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect(0, 0, view.width() - 2 * frame, 0);
    int height = 2 * frame;
    addRowHeights(view, option, QModelIndex(), maximum, height);
    return std::clamp(height, minimum, maximum);
}

void ConfirmRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const int width = textWidth(option, sideMargin);
    const int left = option.rect.left() + sideMargin;
    int top = option.rect.top() + padding;

    const QFont titleFont = Fonts::body(QFont::Medium), sizeFont = Fonts::body(), caption = Fonts::caption();
    const QString estimate = index.data(ConfirmItemsModel::estimateRole).toString();
    const int titleHeight = std::max(QFontMetrics(titleFont).height(), QFontMetrics(sizeFont).height());
    const int estimateWidth = QFontMetrics(sizeFont).horizontalAdvance(estimate);
    drawLine(painter, QRect(left, top, std::max(width - estimateWidth - 12, 1), titleHeight), titleFont,
             primaryText(option), index.data(ConfirmItemsModel::titleRole).toString(), Qt::ElideRight);
    drawLine(painter, QRect(left, top, width, titleHeight), sizeFont, Theme::secondaryText(), estimate, Qt::ElideNone,
             Qt::AlignRight);
    top += titleHeight + spacing;

    const int captionHeight = QFontMetrics(caption).height();
    drawLine(painter, QRect(left, top, width, captionHeight), caption, Theme::secondaryText(),
             index.data(ConfirmItemsModel::pathRole).toString(), Qt::ElideMiddle);
    top += captionHeight;

    const QString keep = index.data(ConfirmItemsModel::keepRole).toString();
    if (!keep.isEmpty()) {
        top += spacing;
        drawLine(painter, QRect(left, top, width, captionHeight), caption, Theme::accent(), keep, Qt::ElideMiddle);
        top += captionHeight;
    }
    const QString note = index.data(ConfirmItemsModel::noteRole).toString();
    if (!note.isEmpty()) {
        top += spacing;
        drawWrapped(painter, QRect(left, top, width, wrappedHeight(caption, note, width)), caption,
                    Theme::secondaryText(), note);
    }
    painter->restore();
}

QSize ConfirmRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = textWidth(option, sideMargin);
    const QFont caption = Fonts::caption();
    const int captionHeight = QFontMetrics(caption).height();
    int height = padding + std::max(QFontMetrics(Fonts::body(QFont::Medium)).height(), QFontMetrics(Fonts::body()).height());
    height += spacing + captionHeight;
    if (!index.data(ConfirmItemsModel::keepRole).toString().isEmpty()) height += spacing + captionHeight;
    const QString note = index.data(ConfirmItemsModel::noteRole).toString();
    if (!note.isEmpty()) height += spacing + wrappedHeight(caption, note, width);
    return {width + 2 * sideMargin, height + padding};
}

void ReportRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const int width = textWidth(option, sideMargin);
    const int left = option.rect.left() + sideMargin;
    const QString title = index.data(ReportEntriesModel::titleRole).toString();

    if (index.data(ReportEntriesModel::isSectionRole).toBool()) {
        drawLine(painter, option.rect.adjusted(sideMargin, 0, -sideMargin, 0), Fonts::callout(QFont::DemiBold),
                 Theme::secondaryText(), title, Qt::ElideRight);
        painter->restore();
        return;
    }

    const QFont body = Fonts::body(), caption = Fonts::caption();
    const int bodyHeight = QFontMetrics(body).height();
    const QString detail = index.data(ReportEntriesModel::detailRole).toString();
    const QVariant size = index.data(ReportEntriesModel::sizeRole);
    if (size.isValid()) {
        // Moved: the title and its note, centred against the size at the right.
        const QString sizeText = size.toString();
        const int sizeWidth = QFontMetrics(body).horizontalAdvance(sizeText);
        const int stackWidth = std::max(width - sizeWidth - 12, 1);
        const int stackHeight = bodyHeight + (detail.isEmpty() ? 0 : spacing + QFontMetrics(caption).height());
        int top = option.rect.top() + (option.rect.height() - stackHeight) / 2;
        drawLine(painter, QRect(left, top, stackWidth, bodyHeight), body, primaryText(option), title, Qt::ElideRight);
        if (!detail.isEmpty())
            drawLine(painter, QRect(left, top + bodyHeight + spacing, stackWidth, QFontMetrics(caption).height()), caption,
                     Theme::secondaryText(), detail, Qt::ElideRight);
        drawLine(painter, QRect(left, option.rect.top(), width, option.rect.height()), body, primaryText(option),
                 sizeText, Qt::ElideNone, Qt::AlignRight);
    } else {
        // Skipped: the title and the reason, wrapped.
        const int top = option.rect.top() + padding;
        drawLine(painter, QRect(left, top, width, bodyHeight), body, primaryText(option), title, Qt::ElideRight);
        drawWrapped(painter, QRect(left, top + bodyHeight + spacing, width, wrappedHeight(caption, detail, width)),
                    caption, Theme::secondaryText(), detail);
    }
    painter->restore();
}

QSize ReportRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = textWidth(option, sideMargin);
    if (index.data(ReportEntriesModel::isSectionRole).toBool())
        return {width + 2 * sideMargin, QFontMetrics(Fonts::callout(QFont::DemiBold)).height() + 10};
    const QFont caption = Fonts::caption();
    int height = 2 * padding + QFontMetrics(Fonts::body()).height();
    const QString detail = index.data(ReportEntriesModel::detailRole).toString();
    if (index.data(ReportEntriesModel::sizeRole).isValid()) {
        if (!detail.isEmpty()) height += spacing + QFontMetrics(caption).height();
    } else {
        height += spacing + wrappedHeight(caption, detail, width);
    }
    return {width + 2 * sideMargin, height};
}

} // namespace VeltraneOrlet
