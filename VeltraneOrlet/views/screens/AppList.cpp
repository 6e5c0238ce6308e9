/*
 * Flattens the installed applications into one list, with a header row before each section that
 * has a match. reset() builds the rows from the table of sections, and data() and flags() then
 * tell headers from applications by whether the row's header pointer is set. Both kinds share the
 * row numbers, so a row number is no index into the applications given; rowOf() finds an
 * application's row by its path.
 */
#include "VeltraneOrlet/views/screens/AppList.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStyle>

#include <map>

namespace VeltraneOrlet {
namespace {

using Status = OrletCore::InstalledApp::Status;

} // namespace

QIcon AppIcon::image(const std::string& path)
{
    // Entries stay until the program ends, so a path is looked up once and keeps the icon it got
    // then, a fallback included.
    static std::map<std::string, QIcon, std::less<>> cache;
    const auto found = cache.find(path);
    if (found != cache.end()) return found->second;
    static const QFileIconProvider provider;
    QIcon icon = provider.icon(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))));
    // A bundle the desktop has no picture for is drawn as a folder, as it is one.
    if (icon.isNull() || icon.availableSizes().isEmpty()) icon = provider.icon(QFileIconProvider::Folder);
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    return cache.emplace(path, icon).first->second;
}

// MARK: - The application list

const std::vector<AppList::Section>& AppList::sections()
{
    // The order here is the order on screen, and an application whose status has no entry gets no
    // row.
    static const std::vector<Section> table = {
        {Texts::appsSection, Status::removable},
        {Texts::needsAdminSection, Status::needsAdmin},
        {Texts::unsupportedSection, Status::unsupported},
        {Texts::systemAppsSection, Status::system},
    };
    return table;
}

AppList::AppList(QObject* parent) : QAbstractListModel(parent) {}

void AppList::reset(const std::vector<OrletCore::InstalledApp>& apps, const QString& search)
{
    beginResetModel();
    rows_.clear();
    for (const Section& section : sections()) {
        bool headed = false;
        // The applications are gone through anew for each section, so within a section they keep
        // the order they were given in.
        for (const OrletCore::InstalledApp& app : apps) {
            if (app.status != section.status) continue;
            if (!search.isEmpty() && !Text::of(app.name).contains(search, Qt::CaseInsensitive)) continue;
            // The header waits for the section's first match, so a section the search empties
            // shows none. Two removable applications and one system one, without a search, give
            // five rows: header, application, application, header, application.
            if (!headed) rows_.push_back({section.title, {}});
            headed = true;
            rows_.push_back({nullptr, app});
        }
    }
    endResetModel();
}

int AppList::rowOf(const std::string& path) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].header == nullptr && rows_[i].app.path == path) return static_cast<int>(i);
    return -1;
}

int AppList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant AppList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (row.header != nullptr) {
        switch (role) {
        case Qt::DisplayRole: return Text::of(row.header);
        case Qt::FontRole: return Fonts::caption(QFont::DemiBold);
        case Qt::ForegroundRole: return Theme::secondaryText();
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
    // Raw bytes, since a path need not be valid text and could change on its way through a
    // QString.
    case pathRole: return QByteArray::fromStdString(row.app.path);
    case headerRole: return false;
    default: return {};
    }
}

Qt::ItemFlags AppList::flags(const QModelIndex& index) const
{
    // A section's header takes no part: the keys move from application to application.
    if (!index.isValid() || index.data(headerRole).toBool()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace VeltraneOrlet
