#include "VeltraneOrlet/views/deletion/ReportEntriesModel.hpp"

#include "VeltraneOrlet/model/Texts.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

namespace VeltraneOrlet {
namespace {

// A section heading's internal id; an entry's is its section's position + 1.
constexpr quintptr headingId = 0;

} // namespace

ReportEntriesModel::ReportEntriesModel(const OrletCore::DeletionReport& report, QObject* parent)
    : QAbstractItemModel(parent), moved_(report.moved), skipped_(report.skipped)
{
    if (!moved_.empty()) sections_.push_back(Section::moved);
    if (!skipped_.empty()) sections_.push_back(Section::skipped);
}

QModelIndex ReportEntriesModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent)) return {};
    if (!parent.isValid()) return createIndex(row, column, headingId);
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex ReportEntriesModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == headingId) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, headingId);
}

int ReportEntriesModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return static_cast<int>(sections_.size());
    if (parent.internalId() != headingId || parent.column() != 0) return 0;
    return sections_[static_cast<std::size_t>(parent.row())] == Section::moved ? static_cast<int>(moved_.size())
                                                                              : static_cast<int>(skipped_.size());
}

int ReportEntriesModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant ReportEntriesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (index.internalId() == headingId) {
        const Section section = sections_[static_cast<std::size_t>(index.row())];
        if (role == titleRole)
            return QString::fromUtf8(section == Section::moved ? Texts::movedSection : Texts::skippedSection);
        if (role == isSectionRole) return true;
        return {};
    }
    const Section section = sections_[index.internalId() - 1];
    const auto row = static_cast<std::size_t>(index.row());
    if (role == isSectionRole) return false;
    if (section == Section::moved) {
        const OrletCore::DeletionReport::Moved& entry = moved_[row];
        switch (role) {
        case titleRole: return QString::fromStdString(entry.title);
        case detailRole: return entry.note ? QVariant(QString::fromStdString(*entry.note)) : QVariant();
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
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace VeltraneOrlet
