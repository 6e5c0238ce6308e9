/*
 * Switches starting at login on and off by writing or removing a desktop entry in the user's
 * autostart directory. `live` supplies the path and the executable, and `autostartEntry` binds
 * both to a pair of closures. No state is kept in memory: each query parses the file again, so an
 * entry edited or deleted elsewhere counts at once.
 */
#include "VeltraneOrlet/model/LoginItem.hpp"

#include "VeltraneOrlet/model/Texts.hpp"

#include "OrletCore/support/PathComponents.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <string_view>

namespace VeltraneOrlet {
namespace {

constexpr const char* entryName = "veltrane-pellum.desktop";
// An entry longer than this is not ours; it is not read.
constexpr qint64 longestEntry = 64 * 1024;

QString localPath(const std::string& bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// A carriage return is dropped only at the end, so lines ending in CR LF compare like plain ones.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// One argument of an entry's "Exec" value: quoted, with the characters the quoting reserves escaped
// and "%" doubled (it starts a field code), then escaped once more as the entry's string values are.
std::string execArgument(const std::string& argument)
{
    // First pass, the quoting: `/opt/a$b` becomes `"/opt/a\$b"`, and `/opt/5%` becomes
    // `"/opt/5%%"`.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';
    }
    quoted += '"';
    std::string value;
    // Second pass, the string escape: it doubles the backslashes the first pass added too, so `\$`
    // ends as `\\$` and one backslash in the path ends as four.
    for (const char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

} // namespace

std::optional<std::string> LoginItem::entryText(const std::string& executable)
{
    // An empty path is refused here too.
    if (!executable.starts_with('/')) return std::nullopt;
    // A line break in the path would end the "Exec" line and let the rest be read as further keys.
    // The cast matters where `char` is signed: bytes from 0x80 up would be negative there and
    // refused as control characters.
    for (const char c : executable)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    // An entry is UTF-8 text: a path of other bytes cannot be written in it.
    const QByteArray bytes(executable.data(), static_cast<qsizetype>(executable.size()));
    // Bytes that are not valid UTF-8 decode to a replacement character, so encoding them again
    // gives different bytes.
    if (QString::fromUtf8(bytes).toUtf8() != bytes) return std::nullopt;
    return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=" + Texts::appName + "\n" +
           "Exec=" + execArgument(executable) + "\n" + "Terminal=false\n" + "X-GNOME-Autostart-enabled=true\n";
}

bool LoginItem::entryStarts(const std::string& text)
{
    // `inEntry` follows the group being read, so keys of other groups are passed over; `sawEntry`
    // remembers that the main group appeared at all.
    bool inEntry = false, sawEntry = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            sawEntry = sawEntry || inEntry;
            continue;
        }
        if (!inEntry) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        // Either switch turns the entry off wherever it stands in the group. Only these exact
        // lower-case values count; with any other the entry still starts.
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    // Empty text, or text without the main group, does not start.
    return sawEntry;
}

LoginItem LoginItem::autostartEntry(std::string entryPath, std::function<std::string()> executable)
{
    LoginItem item;
    item.isEnabled = [entryPath] {
        const QFileInfo info(localPath(entryPath));
        // Only a plain file is read: a pipe in its place would never end.
        if (!info.isFile() || info.size() > longestEntry) return false;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) return false;
        // The bound holds even if the file has grown since its size was checked.
        return entryStarts(file.read(longestEntry).toStdString());
    };
    item.setEnabled = [entryPath, executable = std::move(executable)](bool enabled) {
        const QString path = localPath(entryPath);
        // An entry already absent counts as success, so turning off twice is no failure.
        if (!enabled) return !QFileInfo::exists(path) || QFile::remove(path);
        // The executable is asked for on each enabling, so the entry names the path as it is then.
        // A missing function gives an empty path, which `entryText` refuses before any directory
        // is made.
        const std::optional<std::string> entry = entryText(executable ? executable() : std::string());
        if (!entry) return false;
        if (!QDir().mkpath(localPath(OrletCore::PathComponents::parent(entryPath)))) return false;
        // Each early return below skips `commit`, which leaves an earlier entry as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        if (file.write(entry->data(), static_cast<qint64>(entry->size())) != static_cast<qint64>(entry->size()))
            return false;
        return file.commit();
    };
    return item;
}

LoginItem LoginItem::live()
{
    // The generic location has no application name in it, as the autostart directory is shared by
    // all of the user's programs.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const std::string entryPath = OrletCore::PathComponents::appending(
        OrletCore::PathComponents::appending(QFile::encodeName(config).toStdString(), "autostart"), entryName);
    return autostartEntry(entryPath, [] { return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(); });
}

} // namespace VeltraneOrlet
