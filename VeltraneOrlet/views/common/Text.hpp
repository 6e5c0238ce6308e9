#pragma once

#include <QString>

#include <string>
#include <string_view>

// How texts reach widgets. Fixed texts (the constants of "VeltraneOrlet/model/Texts.hpp") are
// UTF-8; texts from records (file names, paths, reasons, application names) are outside input:
// labels show them as plain text, tooltips escape them and buttons and actions double their "&".
namespace VeltraneOrlet::Text {

// A fixed text or a record's text, from UTF-8 (a byte that is not UTF-8 shows as the replacement
// character).
inline QString of(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline QString of(const char* utf8) { return QString::fromUtf8(utf8); }

// A text for a button or an action, whose "&" would otherwise mark a shortcut and disappear.
inline QString forButton(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('&'), QLatin1String("&&"));
    return doubled;
}

// A text for a tooltip, which would otherwise be read as rich text when it looks like markup.
inline QString forTooltip(const QString& text) { return text.toHtmlEscaped(); }

// A record's text for one line: line breaks and tabs, which would start new lines, become spaces.
inline QString oneLine(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

// A text with "%1" … replaced by counts, as the fixed texts' counts are written.
inline QString counted(const char* utf8, long long count) { return of(utf8).arg(count); }

} // namespace VeltraneOrlet::Text
