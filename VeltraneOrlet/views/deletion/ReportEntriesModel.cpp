/*
 * Shows a deletion report as a two-level tree, with section headings at the top and entries below.
 * The constructor copies both entry lists and notes in sections_ which of them hold anything. From
 * then on a top row is an index into sections_, and an entry's row is an index into the list its
 * section names.
 */
#include "VeltraneOrlet/views/deletion/ReportEntriesModel.hpp"

#include "VeltraneOrlet/model/Texts.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

namespace VeltraneOrlet {
ReportEntriesModel::ReportEntriesModel(const OrletCore::DeletionReport& report, QObject* parent)
    : SectionedRowsModel(parent), moved_(report.moved), skipped_(report.skipped)
{
    // Push order is display order. With nothing moved and two items skipped, sections_ is just {
    // skipped } and top row 0 is the skipped heading, so the section has to be looked up and not
    // taken from the row number.
    if (!moved_.empty()) sections_.push_back(Section::moved);
    if (!skipped_.empty()) sections_.push_back(Section::skipped);
}

int ReportEntriesModel::rowsUnder(int section) const
{
    return sections_[static_cast<std::size_t>(section)] == Section::moved ? static_cast<int>(moved_.size())
                                                                          : static_cast<int>(skipped_.size());
}

QVariant ReportEntriesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (isTop(index)) {
        const Section section = sections_[static_cast<std::size_t>(index.row())];
        if (role == titleRole)
            return QString::fromUtf8(section == Section::moved ? Texts::movedSection : Texts::skippedSection);
        if (role == isSectionRole) return true;
        return {};
    }
    const Section section = sections_[static_cast<std::size_t>(topOf(index))];
    const auto row = static_cast<std::size_t>(index.row());
    if (role == isSectionRole) return false;
    if (section == Section::moved) {
        const OrletCore::DeletionReport::Moved& entry = moved_[row];
        switch (role) {
        case titleRole: return QString::fromStdString(entry.title);
        case detailRole: return entry.note ? QVariant(QString::fromStdString(*entry.note)) : QVariant();
        // Only moved entries answer this role with a value, and ReportRowDelegate tells moved from
        // skipped by that; an empty answer here would draw the row as skipped.
        case sizeRole: return QString::fromStdString(OrletCore::ByteFormat::string(entry.bytes));
        default: return {};
        }
    }
    const OrletCore::DeletionReport::Skipped& entry = skipped_[row];
    switch (role) {
    case titleRole: return QString::fromStdString(entry.title);
    case detailRole: return QString::fromStdString(entry.reason);
    default: return {};
    }
}

Qt::ItemFlags ReportEntriesModel::flags(const QModelIndex& index) const
{
    // Rows are read, not chosen.
    if (!index.isValid()) return Qt::NoItemFlags;
    return isTop(index) ? Qt::ItemIsEnabled : leaf(Qt::ItemIsEnabled);
}

} // namespace VeltraneOrlet
