#pragma once

#include "VeltraneOrlet/views/screens/uninstall/PlanModel.hpp"

#include "OrletCore/uninstall/UninstallPlan.hpp"

#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace VeltraneOrlet {

class AppModel;
class ElidedButton;
class ElidedLabel;
class ProminentButton;
class RowView;

// The Uninstall screen's pane of the chosen application's plan: the application (icon, name,
// version, path, and the polite quit while copies of it run), the plan's items with their ticks,
// and the footer with the ticked size and the move of the ticked items.
class PlanPane final : public QWidget {
    Q_OBJECT

public:
    static constexpr int headerSpacing = 14, headerIcon = 48;

    PlanPane(AppModel& model, QWidget* parent);

    PlanModel& planModel() { return planModel_; }
    RowView* planView() const { return planView_; }

    // Shows `plan` in the list and the header; the ticks stay as they are.
    void showPlan(const std::optional<OrletCore::UninstallPlan>& plan);
    // The ticked items' size and count.
    void showFooter();

private:
    void addHeader(QBoxLayout& pane);
    void addRunning(QBoxLayout& pane);
    void addItems(QBoxLayout& pane);
    void addFooter(QBoxLayout& pane);
    class HeaderRow;

    void showHeader(const OrletCore::UninstallPlan& plan);
    void quit();

    AppModel& model_;
    PlanModel planModel_;
    HeaderRow* header_;
    QLabel* icon_;
    ElidedLabel* name_;
    ElidedLabel* caption_;
    ElidedLabel* path_;
    ElidedButton* quit_;
    QWidget* running_;
    QLabel* runningText_;
    RowView* planView_;
    QLabel* selected_;
    ProminentButton* move_;
};

} // namespace VeltraneOrlet
