/*
 * Lays out the bare frame of a screen and picks the page its content stack shows. The widgets are
 * made as children of the screen, so the returned struct only points at them and owns nothing.
 */
#include "VeltraneOrlet/views/frame/ScreenFrame.hpp"

#include "VeltraneOrlet/views/common/Divider.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace VeltraneOrlet {

ScreenFrame frameScreen(QWidget& screen, QBoxLayout::Direction headerDirection)
{
    auto* outer = new QVBoxLayout(&screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QWidget(&screen);
    auto* headerLayout = new QBoxLayout(headerDirection, header);
    constexpr int x = ScreenFrame::headerPaddingX, y = ScreenFrame::headerPaddingY;
    headerLayout->setContentsMargins(x, y, x, y);
    headerLayout->setSpacing(ScreenFrame::headerSpacing);
    auto* content = new QStackedWidget(&screen);
    outer->addWidget(header);
    outer->addWidget(new Divider(&screen));
    // The only item with a stretch, so extra height goes to the content and not to the header.
    outer->addWidget(content, 1);
    return {header, headerLayout, content};
}

QLabel* emptyText(const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent, {.tone = Theme::Tone::secondary, .alignment = Qt::AlignCenter});
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return label;
}

void showPageFor(QStackedWidget& content, const ContentPages& pages, const ContentState& state)
{
    // Tested first, so rows left over without a scanned tree still give way to the invitation.
    // With a tree, no rows and `rowsComing` set, the list page shows, not the empty text.
    if (!state.scanned)
        content.setCurrentWidget(pages.scanFirst);
    else if (state.hasRows || state.rowsComing)
        content.setCurrentWidget(pages.list);
    else
        content.setCurrentWidget(pages.empty);
}

} // namespace VeltraneOrlet
