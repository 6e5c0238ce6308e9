#pragma once

#include "VeltraneOrlet/views/lists/RowList.hpp"
#include "VeltraneOrlet/views/lists/TickableList.hpp"

#include "OrletCore/uninstall/InstalledApp.hpp"
#include "OrletCore/uninstall/UninstallPlan.hpp"

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QIcon>
#include <QStyledItemDelegate>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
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
class Spinner;

// The icons of applications, fetched once per path for the life of the process and shared by
// the list and the plan's header. Main thread only.
namespace AppIcon {
QIcon image(const std::string& path);
}

// The installed applications by how they can be removed, as the search lets them through: a
// header row per section that has any, then its applications in the inventory's order.
class AppList final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { pathRole = Qt::UserRole + 1, headerRole };

    struct Section {
        const char* title;
        OrletCore::InstalledApp::Status status;
    };
    static const std::vector<Section>& sections();

    explicit AppList(QObject* parent = nullptr);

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

// The plan as a list of two sections: the items that move when ticked, and the system-wide
// leftovers, shown only. The ticks are the plan's item identifiers.
class PlanList final : public CleanupList::TickableList {
    Q_OBJECT

public:
    enum Role {
        kindRole = Qt::UserRole + 1,   // Kind, as int
        captionRole,                   // QString: the line under an item's title
        sizeRole,                      // QString: an item's size; none for an item the policy refuses
        revealRole = RowRoles::reveal, // QByteArray: the path an item's magnifying glass reveals
    };
    enum class Kind { section, item, leftover };

    explicit PlanList(QObject* parent = nullptr);

    // Shows a plan (nothing: no rows); the ticks stay as they are.
    void reset(const std::optional<OrletCore::UninstallPlan>& plan);

    // The plan's items whose identifiers are ticked, in the plan's order, and their estimated sum.
    std::vector<OrletCore::DeletionItem> tickedItems() const override;
    std::uint64_t tickedBytes() const;

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int topRows() const override { return leftovers_.empty() ? 1 : 2; }
    int rowsUnder(int section) const override;
    std::optional<Tick> tickOf(const QModelIndex& index) const override;
    void ticksShown(const std::string* id) override;

    std::vector<OrletCore::DeletionItem> items_;
    std::vector<OrletCore::Leftover> leftovers_;
};

// Paints the plan's rows: a section's title; an item's tick, title, caption, size and magnifying
// glass; a leftover's path.
class PlanDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Reveal = std::function<void(const std::string& path)>;

    PlanDelegate(Reveal reveal, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QRect tickRect(const QRect& row);
    static QRect revealRect(const QRect& row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    Reveal reveal_;
};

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
    AppList& appList() { return apps_; }
    PlanList& planList() { return plan_; }
    RowList* planView() const { return planView_; }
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

    AppList apps_;
    PlanList plan_;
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
    RowList* planView_;
    QLabel* selected_;
    ProminentButton* move_;
};

} // namespace VeltraneOrlet
