#pragma once

#include "OrletCore/uninstall/InstalledApp.hpp"

#include <QAbstractListModel>
#include <QString>

#include <string>
#include <vector>

namespace VeltraneOrlet {

// The item model of the installed applications by how they can be removed, as the search lets
// them through: a header row per section that has any, then its applications in the inventory's
// order.
class AppListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { pathRole = Qt::UserRole + 1, headerRole };

    struct Section {
        const char* title;
        OrletCore::InstalledApp::Status status;
    };
    static const std::vector<Section>& sections();

    explicit AppListModel(QObject* parent = nullptr);

    // The inventory and the search text; an empty search lets every application through, any
    // other the ones whose name holds it, case-insensitively.
    void reset(const std::vector<OrletCore::InstalledApp>& apps, const QString& search);

    // The row of the application at `path`, or -1 when it is not listed.
    int rowOf(const std::string& path) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        const char* header = nullptr; // a section's header, or an application
        OrletCore::InstalledApp app;
    };
    std::vector<Row> rows_;
};

} // namespace VeltraneOrlet
