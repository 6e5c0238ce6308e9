/*
 * Turns a deletion report or the journal's records into Markdown or JSON text and writes it to the
 * path the desktop's chooser returns. Each export only builds a suggested name and a closure that
 * renders; `save` then runs chooser, closure and write in that order. Callers get no result back:
 * a failed render or write is told through the desktop's alert.
 */
#include "VeltraneOrlet/model/Exporter.hpp"

#include "VeltraneOrlet/model/Texts.hpp"

#include "OrletCore/deletion/ReportRenderer.hpp"
#include "OrletCore/support/Json.hpp"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace VeltraneOrlet::Exporter {
namespace {

using Date = std::chrono::system_clock::time_point;
using Render = std::function<std::optional<std::string>()>;

// The prefix, the UTC day of `date` (the first ten characters of its ISO 8601 text) and the
// format's extension.
std::string fileName(std::string_view prefix, Date date, Format format)
{
    // Anything but Markdown is named ".json", so a further format needs a case here and in both
    // render closures.
    return std::string(prefix) + OrletCore::Json::dateText(date).substr(0, 10) +
           (format == Format::markdown ? ".md" : ".json");
}

void tellFailure(const Desktop& desktop, const std::string& path, const std::string& reason)
{
    if (desktop.alert) desktop.alert(Texts::exportFailedTitle, Texts::exportFailedPrefix + path + ": " + reason);
}

// Asks where to save, renders, and writes aside before moving into place, so an existing file is
// replaced whole or stays as it was.
void save(const Desktop& desktop, const std::string& name, const Render& render)
{
    // Without a chooser the export ends here, with no alert.
    if (!desktop.chooseSavePath) return;
    const std::optional<std::string> path = desktop.chooseSavePath(name);
    if (!path) return; // cancelled: nothing rendered, nothing written

    const std::optional<std::string> data = render();
    if (!data) return tellFailure(desktop, *path, Texts::exportNotRendered);

    QSaveFile file(QFile::decodeName(QByteArray(path->data(), static_cast<qsizetype>(path->size()))));
    // The first step that fails ends the chain, and a short write counts as a failure. `commit`
    // alone replaces the target; without it QSaveFile drops its temporary file.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(data->data(), static_cast<qint64>(data->size())) == static_cast<qint64>(data->size()) &&
                         file.commit();
    if (!written) tellFailure(desktop, *path, file.errorString().toStdString());
}

} // namespace

void exportReport(const AppEnvironment& environment, const OrletCore::DeletionReport& report, Format format)
{
    // The closure borrows `report` and `format`, which holds because `save` calls it before
    // returning and keeps no copy.
    save(environment.desktop, fileName("orlet-report-", report.finishedAt, format), [&]() -> std::optional<std::string> {
        if (format == Format::markdown) return OrletCore::ReportRenderer::markdown(report);
        return OrletCore::ReportRenderer::json(report);
    });
}

void exportJournal(const AppEnvironment& environment, const OrletCore::JournalRecords& records, Format format)
{
    // Taken before the chooser opens, so an export begun just before midnight UTC keeps that day
    // in its name.
    const Date now = environment.now ? environment.now() : std::chrono::system_clock::now();
    save(environment.desktop, fileName("orlet-journal-", now, format), [&]() -> std::optional<std::string> {
        const std::vector<OrletCore::JournalEntry> entries = records.toVector();
        if (format == Format::markdown) return OrletCore::ReportRenderer::markdown(entries);
        return OrletCore::ReportRenderer::json(entries);
    });
}

} // namespace VeltraneOrlet::Exporter
