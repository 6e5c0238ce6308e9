#pragma once

#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <ostream>
#include <string>

// Texts in test failures as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// Helpers of the widget tests: find controls by text or object name, click them, and save
// pictures under build/snapshots/.
namespace VeltraneOrletTest::Widgets {

// The first descendant of `root` of type T with the object name.
template <typename T = QWidget>
T* byName(const QObject& root, const QString& name)
{
    return root.findChild<T*>(name);
}

// A button's or an action's text as it reads: its "&" marks taken out, "&&" read as "&".
QString unmnemonic(QString text);

// The first button, label or elided label under `root` whose text is exactly `text` (a button's
// "&&" counts as one "&"). Hidden ones count too; see `isShown`.
QAbstractButton* button(const QWidget& root, const QString& text);
QWidget* label(const QWidget& root, const QString& text);
// The first action under `root` (its menus and toolbars included) whose text is `text`, read as a
// button's is.
QAction* action(const QWidget& root, const QString& text);
// The texts of the labels, elided labels and buttons under `root` that are shown, in the order
// of the widget tree; empty ones (a label showing a picture) are left out.
QStringList shownTexts(const QWidget& root);

// Shown on screen: visible itself and up to its window.
bool isShown(const QWidget* widget);

// What a tooltip shows of its text (Qt reads it as rich text only when it looks like markup).
QString shownInTooltip(const QString& tip);

// A mouse click in the middle of the button.
void click(QAbstractButton* button);

// Saves a picture of `widget` as build/snapshots/<name>.png (a window with its open sheet over it,
// dimmed, as the snapshot draws it) and answers the file's path ("" when it could not be written).
std::string saveSnapshot(QWidget& widget, const std::string& name);

// Picks an appearance for the life of the object, and the light one again afterwards.
class Appearance {
public:
    explicit Appearance(VeltraneOrlet::Theme::Appearance appearance);
    ~Appearance();
    Appearance(const Appearance&) = delete;
    Appearance& operator=(const Appearance&) = delete;
};

// Gives the application the program's name for the life of the object, as the program does: the
// title that a title bar shows for a window without one of its own.
class ProgramName {
public:
    ProgramName();
    ~ProgramName();
    ProgramName(const ProgramName&) = delete;
    ProgramName& operator=(const ProgramName&) = delete;

private:
    QString before_;
};

// Fails the running test on each warning Qt prints while the object lives (a delegate that takes
// its view for an editor, a connection to nothing…); the warnings are printed as before.
class FailOnWarnings {
public:
    FailOnWarnings();
    ~FailOnWarnings();
    FailOnWarnings(const FailOnWarnings&) = delete;
    FailOnWarnings& operator=(const FailOnWarnings&) = delete;
};

} // namespace VeltraneOrletTest::Widgets
