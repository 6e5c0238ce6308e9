#pragma once

#include "VeltraneOrlet/views/screens/uninstall/AppListModel.hpp"
#include "VeltraneOrlet/views/screens/uninstall/PlanModel.hpp"

#include <QWidget>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QStackedWidget;

namespace VeltraneOrlet {

class AppColumn;
class AppModel;
class PlanPane;
class RowView;

// The Uninstall screen: the installed applications on the left, the chosen one's plan on the
// right, with its ticks, its running copies' polite quit and the move of the ticked items.
class UninstallView final : public QWidget {
    Q_OBJECT

public:
    explicit UninstallView(AppModel& model, QWidget* parent = nullptr);

    const std::optional<std::string>& selection() const { return selection_; }
    void setSelection(std::optional<std::string> path);

    QLineEdit* searchField() const;
    AppListModel& appListModel();
    PlanModel& planModel();
    RowView* planView() const;
    QStackedWidget* detail() const { return detail_; }

private:
    void addDetail();
    void appsChanged();
    void planChanged();
    void refilter();
    void showDetail();

    AppModel& model_;
    std::optional<std::string> selection_;
    std::size_t appCount_;
    std::optional<std::vector<std::string>> planIDs_;

    AppColumn* apps_;
    QStackedWidget* detail_;
    PlanPane* plan_;
};

} // namespace VeltraneOrlet
