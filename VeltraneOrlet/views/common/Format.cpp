#include "VeltraneOrlet/views/common/Format.hpp"

#include "VeltraneOrlet/views/common/Text.hpp"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace VeltraneOrlet::Format {
namespace {

// The locale's long date pattern without the weekday and with the month abbreviated: "MMM d, yyyy"
// in en_US, "d. MMM yyyy" in de_DE.
QString abbreviatedDatePattern(const QLocale& locale)
{
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[,.]?\\s*"));
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return pattern.trimmed();
}

// The locale's short time pattern without seconds, which some locales' short pattern holds ("HH:mm:ss"
// in the C locale): the seconds go with the separator before them. Quoted text stays as it is.
QString shortTimePattern(const QLocale& locale)
{
    const QString pattern = locale.timeFormat(QLocale::ShortFormat);
    QString kept;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (quoted || c != QLatin1Char('s')) {
            kept += c;
            continue;
        }
        while (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('s')) ++i;
        while (!kept.isEmpty() && !kept.back().isLetterOrNumber() && kept.back() != QLatin1Char('\'')) kept.chop(1);
    }
    return kept.trimmed();
}

} // namespace

QString date(std::chrono::system_clock::time_point time, bool withTime)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime();
    const QLocale locale;
    QString shown = locale.toString(local.date(), abbreviatedDatePattern(locale));
    if (withTime) shown += QStringLiteral(", ") + locale.toString(local.time(), shortTimePattern(locale));
    return shown;
}

QString tildePath(std::string_view path, std::string_view home)
{
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    if (home.empty() || home == "/") return Text::of(path);
    if (path == home) return QStringLiteral("~");
    if (path.size() > home.size() && path.substr(0, home.size()) == home && path[home.size()] == '/')
        return QStringLiteral("~") + Text::of(path.substr(home.size()));
    return Text::of(path);
}

} // namespace VeltraneOrlet::Format
