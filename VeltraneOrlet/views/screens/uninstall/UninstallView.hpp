#pragma once

#include "VeltraneOrlet/views/screens/uninstall/AppListModel.hpp"
#include "VeltraneOrlet/views/screens/uninstall/PlanModel.hpp"

#include <QWidget>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace VeltraneOrlet {

class AppModel;
class ElidedLabel;
class ProminentButton;
class RowView;
class Spinner;

// The Uninstall screen: the installed applications on the left, the chosen one's plan on the
// right, with its ticks, its running copies' polite quit and the move of the ticked items.
class UninstallView final : public QWidget {
    Q_OBJECT

public:
    explicit UninstallView(AppModel& model, QWidget* parent = nullptr);

    const std::optional<std::string>& selection() const { return selection_; }
    void setSelection(std::optional<std::string> path);

    QLineEdit* searchField() const { return search_; }
    QListView* appListView() const { return appView_; }
    AppListModel& appListModel() { return appListModel_; }
    PlanModel& planModel() { return planModel_; }
    RowView* planView() const { return planView_; }
    QStackedWidget* detail() const { return detail_; }

private:
    void appsChanged();
    void planChanged();
    void refilter();
    void showSelection();
    void showDetail();
    // The model's plan in the list and the header; the ticks stay as they are.
    void showPlan();
    void showPlanHeader(const OrletCore::UninstallPlan& plan);
    void showFooter();
    void quit();

    AppModel& model_;
    std::optional<std::string> selection_;
    std::size_t appCount_;
    std::optional<std::vector<std::string>> planIDs_;

    AppListModel appListModel_;
    PlanModel planModel_;
    QLineEdit* search_;
    QListView* appView_;
    Spinner* appsSpinner_;
    QStackedWidget* detail_;
    QWidget* planPane_;
    QLabel* planIcon_;
    ElidedLabel* planName_;
    ElidedLabel* planCaption_;
    ElidedLabel* planPath_;
    QPushButton* quit_;
    QWidget* running_;
    QLabel* runningText_;
    RowView* planView_;
    QLabel* selected_;
    ProminentButton* move_;
};

} // namespace VeltraneOrlet
