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

// What a clean-up screen's content stack may show of one list.
struct ContentPages {
    QWidget* scanFirst; // the invitation to scan, while there is no scanned tree
    QWidget* empty;     // in place of the list when it has no rows
    QWidget* list;
};
// Where the list stands: whether a tree is scanned, whether the list has rows, and whether rows
// are on their way (a refresh that runs shows the list, empty until its rows come).
struct ContentState {
    bool scanned;
    bool hasRows;
    bool rowsComing = false;
};
// The one rule of the clean-up screens' content: shows the page for `state` of `pages`, scan
// first, the list, or its empty text.
void showPageFor(QStackedWidget& content, const ContentPages& pages, const ContentState& state);

} // namespace VeltraneOrlet
