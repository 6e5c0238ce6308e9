/*
 * Holds the appearance in effect and derives the application's colours from it. Some colours are
 * constants, some depend on the current appearance, and others are read from the application's
 * palette at each call. Applying an appearance stores it, installs the matching palette and font,
 * and then emits one signal. Widgets that were handed a colour registered a function for that
 * signal, which runs once at registration and again at each change.
 */
#include "VeltraneOrlet/views/common/Theme.hpp"

#include "VeltraneOrlet/views/common/Fonts.hpp"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace VeltraneOrlet::Theme {
namespace {

// Written only by apply(); the colour functions that choose between a light and a dark value read
// it at each call, so a result kept by a caller goes stale after a change.
Appearance current = Appearance::light;

// Announces each change of appearance to the widgets that follow it.
class Changes final : public QObject {
    Q_OBJECT

signals:
    void changed();
};

Changes& changes()
{
    // Built at the first call, so the QObject does not depend on the order in which static objects
    // are initialised.
    static Changes announcer;
    return announcer;
}

// The tone a widget was last given, kept on the widget.
constexpr const char* toneProperty = "orletTone";

// Reads the tone back from the widget's property instead of taking it as an argument, so a restyle
// after a change of appearance uses the tone set last.
void paintTone(QWidget* widget)
{
    QPalette palette = widget->palette();
    const QColor color = toneColor(Tone(widget->property(toneProperty).toInt()));
    // The Disabled group is not written here, so a toned widget does not get its tone's colour in
    // that group.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, color);
        palette.setColor(QPalette::Inactive, role, color);
    }
    widget->setPalette(palette);
}

QColor rgb(double red, double green, double blue) { return QColor::fromRgbF(float(red), float(green), float(blue)); }

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

QColor accent() { return rgb(0.42, 0.36, 0.91); }
QColor secondary() { return rgb(0.93, 0.44, 0.56); }
QColor notMeasured() { return rgb(0.40, 0.40, 0.44); }

QColor color(OrletCore::FileKind kind)
{
    using OrletCore::FileKind;
    switch (kind) {
    case FileKind::folder: return rgb(0.62, 0.58, 0.86);
    case FileKind::video: return secondary();
    case FileKind::diskImage: return rgb(0.16, 0.62, 0.66);
    case FileKind::archive: return rgb(0.90, 0.64, 0.20);
    case FileKind::document: return rgb(0.25, 0.52, 0.86);
    case FileKind::application: return rgb(0.55, 0.42, 0.95);
    case FileKind::virtualMachine: return rgb(0.36, 0.33, 0.67);
    case FileKind::other: break;
    }
    // Both `other` and a value outside the enumeration end here.
    return rgb(0.52, 0.54, 0.60);
}

QColor page() { return QApplication::palette().color(QPalette::Window); }
QColor card() { return QApplication::palette().color(QPalette::Base); }
QColor sidebar() { return current == Appearance::dark ? QColor(0x2e, 0x2e, 0x30) : QColor(0xe3, 0xe3, 0xe6); }
QColor sheet() { return current == Appearance::dark ? QColor(0x36, 0x36, 0x39) : QColor(0xf7, 0xf7, 0xf9); }

QColor secondaryText()
{
    return withAlpha(QApplication::palette().color(QPalette::WindowText), current == Appearance::dark ? 0.55 : 0.50);
}
QColor tertiaryText() { return withAlpha(QApplication::palette().color(QPalette::WindowText), 0.26); }
QColor hairline() { return withAlpha(QApplication::palette().color(QPalette::WindowText), 0.08); }
QColor warning() { return current == Appearance::dark ? QColor(0xff, 0x9f, 0x0a) : QColor(0xe0, 0x7a, 0x00); }

QPalette palette(Appearance appearance)
{
    const bool dark = appearance == Appearance::dark;
    const QColor window = dark ? QColor(0x26, 0x26, 0x28) : QColor(0xf2, 0xf2, 0xf4);
    const QColor base = dark ? QColor(0x1c, 0x1c, 0x1e) : QColor(0xff, 0xff, 0xff);
    const QColor text = dark ? QColor(0xf2, 0xf2, 0xf4) : QColor(0x1d, 0x1d, 0x1f);
    const QColor button = dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xfb, 0xfb, 0xfc);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, dark ? QColor(0x24, 0x24, 0x26) : QColor(0xf6, 0xf6, 0xf8));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xff, 0xff, 0xe8));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, withAlpha(text, 0.4));
    palette.setColor(QPalette::Highlight, accent());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent());
    palette.setColor(QPalette::LinkVisited, accent());
    palette.setColor(QPalette::Light, dark ? QColor(0x4a, 0x4a, 0x4c) : Qt::white);
    palette.setColor(QPalette::Midlight, dark ? QColor(0x40, 0x40, 0x42) : QColor(0xe6, 0xe6, 0xe8));
    palette.setColor(QPalette::Mid, dark ? QColor(0x30, 0x30, 0x32) : QColor(0xc8, 0xc8, 0xcc));
    palette.setColor(QPalette::Dark, dark ? QColor(0x18, 0x18, 0x1a) : QColor(0xa0, 0xa0, 0xa6));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Written after the colours above, because setColor without a group fills all three groups and
    // would overwrite these disabled ones.
    const QColor disabledText = withAlpha(text, 0.35);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, dark ? QColor(0x48, 0x48, 0x4a) : QColor(0xc8, 0xc8, 0xcc));
    return palette;
}

void apply(Appearance appearance)
{
    // The appearance, palette and font are all in place before the signal goes out, since the
    // restyle functions read them. Emitting earlier would restyle widgets with the old colours.
    current = appearance;
    QApplication::setPalette(palette(appearance));
    QFont font = QApplication::font();
    font.setPixelSize(Fonts::bodySize);
    QApplication::setFont(font);
    emit changes().changed();
}

Appearance appearance() { return current; }

void follow(QWidget* widget, std::function<void()> restyle)
{
    // Called before the move below, which leaves `restyle` without a function to rely on.
    restyle();
    // The widget is the connection's context, so Qt drops the connection when the widget is
    // destroyed and the function may capture the widget's pointer. Each call adds another
    // connection.
    QObject::connect(&changes(), &Changes::changed, widget, std::move(restyle));
}

void setColor(QWidget* widget, QPalette::ColorRole role, QColor (*color)())
{
    follow(widget, [widget, role, color] {
        // Starts from the widget's palette at that moment, so other roles set on it are kept. The
        // role is set for all groups, Disabled included.
        QPalette palette = widget->palette();
        palette.setColor(role, color());
        widget->setPalette(palette);
    });
}

QColor toneColor(Tone tone)
{
    switch (tone) {
    case Tone::primary: return QApplication::palette().color(QPalette::WindowText);
    case Tone::secondary: return secondaryText();
    case Tone::tertiary: return tertiaryText();
    case Tone::accent: return accent();
    case Tone::warning: return warning();
    }
    return secondaryText();
}

// The first call registers the widget with follow(); later calls only repaint it. Setting a tone
// repeatedly, say accent and then warning, therefore leaves one connection.
void setTone(QWidget* widget, Tone tone)
{
    // Asked before the property is written, as afterwards it would be valid on the first call too.
    // The write in turn precedes the painting, which reads it.
    const bool toned = widget->property(toneProperty).isValid();
    widget->setProperty(toneProperty, int(tone));
    if (toned)
        paintTone(widget);
    else
        follow(widget, [widget] { paintTone(widget); });
}

} // namespace VeltraneOrlet::Theme

#include "Theme.moc"
