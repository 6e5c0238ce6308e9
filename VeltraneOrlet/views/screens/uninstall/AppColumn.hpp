#pragma once

#include "VeltraneOrlet/views/screens/uninstall/AppListModel.hpp"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QListView;

namespace VeltraneOrlet {

class Spinner;

// The Uninstall screen's column of the installed applications: a search field over the list of
// those it lets through, and a spinner while the inventory loads. Choosing is the screen's: the
// column tells which application the user chose and shows the one the screen holds chosen.
class AppColumn final : public QWidget {
    Q_OBJECT

public:
    explicit AppColumn(QWidget* parent);

    QLineEdit* searchField() const { return search_; }
    AppListModel& listModel() { return listModel_; }

    // Lists those of `apps` the search lets through, with `chosen` marked when it is among them.
    void refilter(const std::vector<OrletCore::InstalledApp>& apps, const std::optional<std::string>& chosen);
    // Marks `chosen` when it is listed, and no row otherwise; tells no one.
    void showChosen(const std::optional<std::string>& chosen);
    void showLoading(bool loading);

signals:
    // The user chose the application at `path`, by a click, Space or Return.
    void chose(const std::string& path);
    void searchChanged();

private:
    AppListModel listModel_;
    QLineEdit* search_;
    QListView* listView_;
    Spinner* spinner_;
};

} // namespace VeltraneOrlet
