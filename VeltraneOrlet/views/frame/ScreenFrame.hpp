#pragma once

#include <QBoxLayout>
#include <QString>

class QLabel;
class QStackedWidget;
class QWidget;

namespace VeltraneOrlet {

// The frame of a clean-up screen: a padded header, a divider, and a stack of contents that takes
// the rest. The header's items are the caller's.
struct ScreenFrame {
    // The padding of the screens' headers.
    static constexpr int headerPaddingX = 16, headerPaddingY = 10, headerSpacing = 14;

    QWidget* header;
    QBoxLayout* headerLayout;
    QStackedWidget* content;
};
ScreenFrame frameScreen(QWidget& screen, QBoxLayout::Direction headerDirection);

// The text shown in place of an empty list: secondary, centred in all the space there is.
QLabel* emptyText(const QString& text, QWidget* parent);

} // namespace VeltraneOrlet
