#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QTextDocument>

#include <algorithm>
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

// A fixed text as a window's title: a title bar ends without the full stop of a sentence.
inline QString windowTitle(std::string_view utf8)
{
    QString title = of(utf8);
    if (title.endsWith(QLatin1Char('.'))) title.chop(1);
    return title;
}

// A text for a button or an action, whose "&" would otherwise mark a shortcut and disappear.
inline QString forButton(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('&'), QLatin1String("&&"));
    return doubled;
}

// A fixed text for a menu or one of its items with its key marked: the first `letter` of the text
// (in either case) is underlined, and Alt with it on the menu bar, or the letter alone in an open
// menu, chooses it. The text's own "&" show as they are.
inline QString withMnemonic(const QString& text, QChar letter)
{
    QString marked = forButton(text);
    const qsizetype at = marked.indexOf(letter, 0, Qt::CaseInsensitive);
    if (at >= 0) marked.insert(at, QLatin1Char('&'));
    return marked;
}

// A text for a tooltip: rich text that shows the characters as they are (an escaped text alone
// would show "&amp;" where it happens not to look like markup). Line breaks stay line breaks, and
// a run of spaces keeps its width, while the tooltip may still wrap between words.
inline QString forTooltip(QString text)
{
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') && (text[i - 1] == QLatin1Char(' ') || text[i - 1] == QChar::Nbsp))
            text[i] = QChar::Nbsp;
    if (!text.isEmpty() && text.front() == QLatin1Char(' ')) text.front() = QChar::Nbsp;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// A record's text for one line: line breaks and tabs show as spaces, and direction overrides and
// isolates show as the replacement character, so that "evil\u202Egpj.exe" cannot read as
// "evilexe.jpg".
inline QString oneLine(QString text)
{
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        if (code == u'\n' || code == u'\r' || code == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
        else if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069))
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

// `text` cut with "…" to fit `width` in `font`. Qt's own cut can come out a few pixels wider than
// asked (a cut in the middle measures its two halves apart), and a line drawn into its rectangle then
// loses its last letter; so a cut that is still too wide is cut again, narrower, until it fits.
inline QString elided(const QString& text, const QFont& font, Qt::TextElideMode mode, qreal width)
{
    const QFontMetricsF metrics(font);
    if (mode == Qt::ElideNone || metrics.horizontalAdvance(text) <= width) return text;
    QString shown = metrics.elidedText(text, mode, width);
    for (qreal room = width; room > 0 && metrics.horizontalAdvance(shown) > width;) {
        room -= std::max<qreal>(1, metrics.horizontalAdvance(shown) - width);
        shown = metrics.elidedText(text, mode, room);
    }
    return shown;
}

// A count with its digits in groups of three, "5,518,736". The window's texts are English and its
// byte figures write "." as the decimal point whatever the locale, so counts group the same way.
inline std::string grouped(long long count)
{
    const unsigned long long magnitude =
        count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
    std::string digits = std::to_string(magnitude);
    for (std::size_t end = digits.size(); end > 3; end -= 3) digits.insert(end - 3, 1, ',');
    return count < 0 ? "-" + digits : digits;
}

// A text with "%1" replaced by a count, its digits grouped.
inline QString counted(const char* utf8, long long count) { return of(utf8).arg(of(grouped(count))); }

} // namespace VeltraneOrlet::Text
