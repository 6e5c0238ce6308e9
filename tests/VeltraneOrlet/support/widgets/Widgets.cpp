/*
 * Looks widgets up by the text a reader would see, drives them and takes their pictures, and holds
 * a few objects that change global state for the length of a scope. The lookups walk the
 * descendants of a root and share one reading of text, so a button written "&Save" is found as
 * "Save". The scope objects set the application name, the theme or Qt's message handler when made
 * and set it again when destroyed.
 */
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/WindowSnapshot.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace VeltraneOrletTest::Widgets {
QString unmnemonic(QString text)
{
    // A doubled "&" is parked as a private-use character while the single marks go, since removing
    // them first would take the literal ones too: "Save && &Quit" becomes "Save & Quit".
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    return text;
}

namespace {

// The text a widget shows, when it is a text widget.
std::optional<QString> textOf(const QWidget* widget)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(widget)) return unmnemonic(b->text());
    if (const auto* l = qobject_cast<const QLabel*>(widget)) return l->text();
    if (const auto* e = qobject_cast<const VeltraneOrlet::ElidedLabel*>(widget)) return e->text();
    return std::nullopt;
}

} // namespace

QAbstractButton* button(const QWidget& root, const QString& text)
{
    for (QAbstractButton* found : root.findChildren<QAbstractButton*>())
        if (unmnemonic(found->text()) == text) return found;
    return nullptr;
}

QWidget* label(const QWidget& root, const QString& text)
{
    for (QWidget* found : root.findChildren<QWidget*>()) {
        // textOf answers for buttons as well, so without this a button with the same text could be
        // taken for the label.
        if (qobject_cast<QAbstractButton*>(found) != nullptr) continue;
        if (textOf(found) == text) return found;
    }
    return nullptr;
}

QAction* action(const QWidget& root, const QString& text)
{
    for (QAction* found : root.findChildren<QAction*>())
        if (unmnemonic(found->text()) == text) return found;
    // An action shown by a widget below the root that belongs to something else.
    for (const QWidget* widget : root.findChildren<QWidget*>())
        for (QAction* found : widget->actions())
            if (unmnemonic(found->text()) == text) return found;
    return nullptr;
}

QStringList shownTexts(const QWidget& root)
{
    QStringList texts;
    for (const QWidget* found : root.findChildren<QWidget*>())
        if (const auto text = textOf(found); text && !text->isEmpty() && isShown(found)) texts << *text;
    return texts;
}

bool isShown(const QWidget* widget)
{
    // isVisible already covers the ancestors. Null counts as not shown, so a lookup that found
    // nothing can be passed straight in.
    return widget != nullptr && widget->isVisible();
}

void click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

std::string saveSnapshot(QWidget& widget, const std::string& name)
{
    const QString folder = QStringLiteral(ORLET_SNAPSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    if (!widget.isVisible()) widget.show();
    const auto image = widget.isWindow() ? VeltraneOrlet::WindowSnapshot::render(widget)
                                         : std::optional<QImage>(widget.grab().toImage());
    if (!image || !image->save(path, "PNG")) return {};
    return path.toStdString();
}

ProgramName::ProgramName() : before_(QCoreApplication::applicationName())
{
    QCoreApplication::setApplicationName(QString::fromUtf8(VeltraneOrlet::Texts::appName));
}

ProgramName::~ProgramName() { QCoreApplication::setApplicationName(before_); }

namespace {

// There is one slot for the whole file, so two watchers must not overlap: the second would record
// failOnWarning as its own predecessor.
QtMessageHandler beforeWatch = nullptr;

void failOnWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // ADD_FAILURE marks the test as failed without ending it, so later warnings are reported too.
    if (type == QtWarningMsg || type == QtCriticalMsg) ADD_FAILURE() << "Qt warns: " << message.toStdString();
    if (beforeWatch != nullptr) beforeWatch(type, context, message);
}

} // namespace

FailOnWarnings::FailOnWarnings() { beforeWatch = qInstallMessageHandler(failOnWarning); }

FailOnWarnings::~FailOnWarnings()
{
    // The handler goes back before the slot is cleared; the other way round, null would be
    // installed, which means Qt's default handler.
    qInstallMessageHandler(beforeWatch);
    beforeWatch = nullptr;
}

Appearance::Appearance(VeltraneOrlet::Theme::Appearance appearance) { VeltraneOrlet::Theme::apply(appearance); }

Appearance::~Appearance() { VeltraneOrlet::Theme::apply(VeltraneOrlet::Theme::Appearance::light); }

QString shownInTooltip(const QString& tip)
{
    // A plain tip is returned untouched, because parsing it as HTML would fold its line breaks
    // into spaces.
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText().replace(QChar::LineSeparator, '\n').replace(QChar::Nbsp, ' ');
}

} // namespace VeltraneOrletTest::Widgets
