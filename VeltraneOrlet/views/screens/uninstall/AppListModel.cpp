/*
 * Turns the inventory into one flat list in which section headers and applications are both rows.
 * reset builds that list from the search text, and the other methods tell the two kinds apart by
 * whether a row's header is null. Headers take part in row numbers but cannot be selected, so a
 * row number is not a position in the inventory.
 */
#include "VeltraneOrlet/views/screens/uninstall/AppListModel.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/screens/uninstall/AppIcon.hpp"

namespace VeltraneOrlet {
namespace {

using Status = OrletCore::InstalledApp::Status;

} // namespace

// The table's order is the order on screen. An application whose status is missing from it would
// not be listed.
const std::vector<AppListModel::Section>& AppListModel::sections()
{
    static const std::vector<Section> table = {
        {Texts::appsSection, Status::removable},
        {Texts::needsAdminSection, Status::needsAdmin},
        {Texts::unsupportedSection, Status::unsupported},
        {Texts::systemAppsSection, Status::system},
    };
    return table;
}

AppListModel::AppListModel(QObject* parent) : QAbstractListModel(parent) {}

// The inventory is gone through once per section, which groups it without disturbing its order:
// removable A, system B, removable C become a header, A, C, a second header and B.
void AppListModel::reset(const std::vector<OrletCore::InstalledApp>& apps, const QString& search)
{
    // Views must not read the rows while they are replaced, so the whole rebuild lies between the
    // two reset calls.
    beginResetModel();
    rows_.clear();
    for (const Section& section : sections()) {
        bool headed = false;
        for (const OrletCore::InstalledApp& app : apps) {
            if (app.status != section.status) continue;
            if (!search.isEmpty() && !Text::of(app.name).contains(search, Qt::CaseInsensitive)) continue;
            // The header waits for the section's first match, so a section with none leaves no
            // title behind.
            if (!headed) rows_.push_back({section.title, {}});
            headed = true;
            // The application is copied into the row, so the caller's vector need not outlive the
            // call.
            rows_.push_back({nullptr, app});
        }
    }
    endResetModel();
}

int AppListModel::rowOf(const std::string& path) const
{
    // Headers carry a default application and are passed over, so an empty path cannot match one.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].header == nullptr && rows_[i].app.path == path) return static_cast<int>(i);
    return -1;
}

// A list has no children, so any valid parent has zero rows.
int AppListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant AppListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (row.header != nullptr) {
        switch (role) {
        case Qt::DisplayRole: return Text::of(row.header);
        case Qt::FontRole: return Fonts::caption(QFont::DemiBold);
        case Qt::ForegroundRole: return Theme::secondaryText();
        // The width of 0 leaves only the height to matter: 26 here, 28 for an application.
        case Qt::SizeHintRole: return QSize(0, 26);
        case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignBottom);
        case headerRole: return true;
        default: return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole: return Text::oneLine(Text::of(row.app.name));
    case Qt::ToolTipRole: return Text::forTooltip(Text::of(row.app.path));
    case Qt::DecorationRole: return AppIcon::image(row.app.path);
    case Qt::SizeHintRole: return QSize(0, 28);
    // Kept as raw bytes, since a file name need not be valid text.
    case pathRole: return QByteArray::fromStdString(row.app.path);
    case headerRole: return false;
    default: return {};
    }
}

Qt::ItemFlags AppListModel::flags(const QModelIndex& index) const
{
    // A section's header takes no part: the keys move from application to application.
    if (!index.isValid() || index.data(headerRole).toBool()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace VeltraneOrlet
