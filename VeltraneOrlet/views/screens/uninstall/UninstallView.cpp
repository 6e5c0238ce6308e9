/*
 * Joins the application list on the left to the plan of the chosen application on the right. A
 * choice goes through setSelection(), which asks the model for a plan; the answer returns as a
 * signal to planChanged(), which fills the pane, presets ticks when the items differ and picks the
 * page to show. The chosen path, the last app count and the last plan's identifiers are kept here,
 * so that repeated signals do not undo what the user has done.
 */
#include "VeltraneOrlet/views/screens/uninstall/UninstallView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/Ticks.hpp"
#include "VeltraneOrlet/views/screens/uninstall/AppColumn.hpp"
#include "VeltraneOrlet/views/screens/uninstall/PlanPane.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>

namespace VeltraneOrlet {
namespace {

// No plan and a plan without items stay distinct: the first gives nullopt, the second an empty
// list. Order counts when two results are compared, so the same items in another order pass for a
// different plan.
std::optional<std::vector<std::string>> identifiers(const std::optional<OrletCore::UninstallPlan>& plan)
{
    if (!plan) return std::nullopt;
    std::vector<std::string> ids;
    for (const OrletCore::DeletionItem& item : plan->items) ids.push_back(item.id);
    return ids;
}

} // namespace

UninstallView::UninstallView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), appCount_(model.apps().size())
{
    setObjectName(QStringLiteral("uninstallView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    layout->addWidget(split);
    apps_ = new AppColumn(split);
    detail_ = new QStackedWidget(split);
    // Creates plan_, which the rest of the constructor uses, so it must come before the first
    // showPlan().
    addDetail();
    split->addWidget(apps_);
    split->addWidget(detail_);
    // Only the detail has a stretch factor, so width gained by the window goes to the plan and not
    // to the list.
    split->setStretchFactor(1, 1);
    split->setSizes({280, 800});

    connect(apps_, &AppColumn::searchChanged, this, &UninstallView::refilter);
    connect(apps_, &AppColumn::chose, this, [this](const std::string& path) { setSelection(path); });
    connect(&model_, &AppModel::appsChanged, this, &UninstallView::appsChanged);
    connect(&model_, &AppModel::appsLoadingChanged, this, [this] { apps_->showLoading(model_.appsLoading()); });
    connect(&model_, &AppModel::uninstallPlanChanged, this, &UninstallView::planChanged);
    connect(&model_, &AppModel::uninstallLoadingChanged, this, &UninstallView::showDetail);

    refilter();
    // The screen starts afresh: no app chosen, no ticks; a plan already made is shown whole when
    // its app is chosen again, and compared with the next one, so only a plan of other items
    // presets the ticks.
    plan_->showPlan(model_.uninstallPlan());
    // Records what is already shown as the basis for comparison; a later plan with the same
    // identifiers then leaves the ticks alone in planChanged().
    planIDs_ = identifiers(model_.uninstallPlan());
    apps_->showLoading(model_.appsLoading());
    if (model_.apps().empty()) model_.loadApps();
    plan_->showFooter();
    showDetail();
}

void UninstallView::addDetail()
{
    // The detail: the plan, the search for leftovers, or the invitation to choose.
    detail_->setObjectName(QStringLiteral("uninstallDetail"));
    detail_->setMinimumWidth(420);
    plan_ = new PlanPane(model_, detail_);
    // The order in which pages are added matters: showDetail() picks the spinner by index 1 and
    // the invitation by index 2, so a page inserted before them would shift both.
    detail_->addWidget(plan_);

    auto* loading = new QWidget(detail_);
    loading->setObjectName(QStringLiteral("lookingForLeftovers"));
    auto* loadingLayout = new QHBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new Spinner(Spinner::Size::small, loading));
    loadingLayout->addWidget(plainLabel(Text::of(Texts::lookingForLeftovers), loading));
    loadingLayout->addStretch(1);
    detail_->addWidget(loading);

    QLabel* choose = plainLabel(Text::of(Texts::chooseAnApp), detail_,
                                {.tone = Theme::Tone::secondary, .alignment = Qt::AlignCenter});
    choose->setObjectName(QStringLiteral("chooseAnApp"));
    detail_->addWidget(choose);
}

QLineEdit* UninstallView::searchField() const
{
    return apps_->searchField();
}

AppListModel& UninstallView::appListModel()
{
    return apps_->listModel();
}

PlanModel& UninstallView::planModel()
{
    return plan_->planModel();
}

RowView* UninstallView::planView() const
{
    return plan_->planView();
}

void UninstallView::setSelection(std::optional<std::string> path)
{
    // Choosing the same app again changes nothing: its ticks survive and no second plan is
    // requested.
    if (path == selection_) return;
    selection_ = std::move(path);
    apps_->showChosen(selection_);
    // Choosing an app that is listed: the ticks are cleared and its plan is made.
    if (selection_) {
        for (const OrletCore::InstalledApp& app : model_.apps()) {
            if (app.path != *selection_) continue;
            // Ticks go before the new plan is requested, so none made for the previous app carry
            // over. A path that matches no listed app is still stored as the selection, but gets
            // no plan.
            plan_->planModel().clearTicks();
            model_.planUninstall(app);
            break;
        }
    }
    showDetail();
}

void UninstallView::appsChanged()
{
    // The list is refreshed on every signal, while the start-up choice below is tried only when
    // the number of apps has changed. Going from 0 to 120 apps looks for the name; a reload that
    // again finds 120 stops at the count.
    refilter();
    const std::size_t count = model_.apps().size();
    if (count == appCount_) return;
    appCount_ = count;
    // "--select-app": the first application of exactly that name, while none is chosen.
    if (selection_ || !model_.options().selectApp) return;
    for (const OrletCore::InstalledApp& app : model_.apps()) {
        if (app.name == *model_.options().selectApp) {
            setSelection(app.path);
            return;
        }
    }
}

void UninstallView::planChanged()
{
    const std::optional<OrletCore::UninstallPlan>& plan = model_.uninstallPlan();
    std::optional<std::vector<std::string>> ids = identifiers(plan);
    // The rows are replaced before the ticks are set, so the preset lands on the items it was
    // computed from.
    plan_->showPlan(plan);
    // A plan remade for the same items keeps the user's ticks: identifiers a, b followed by a, b
    // change nothing, while a, b followed by a, c bring a fresh preset. Losing the plan also
    // counts as a change and sets an empty preset.
    if (ids != planIDs_) {
        // Other items: the suggested ones that may move are ticked anew.
        Ticks::Ids preset;
        if (plan)
            for (const OrletCore::DeletionItem& item : plan->items)
                if (item.preselected && item.isSelectable()) preset.insert(item.id);
        plan_->planModel().setTicks(std::move(preset));
        planIDs_ = std::move(ids);
    }
    // Called even when the ticks were left alone, because the same items may come back with other
    // sizes.
    plan_->showFooter();
    showDetail();
}

void UninstallView::refilter()
{
    apps_->refilter(model_.apps(), selection_);
}

void UninstallView::showDetail()
{
    const std::optional<OrletCore::UninstallPlan>& plan = model_.uninstallPlan();
    // The plan shows only if it belongs to the chosen app. While the model still holds the plan
    // for A and B has been chosen, the spinner appears if a search is running and the invitation
    // otherwise, never A's items under B's name.
    if (plan && selection_ && plan->app.path == *selection_) detail_->setCurrentWidget(plan_);
    else if (model_.uninstallLoading()) detail_->setCurrentIndex(1);
    else detail_->setCurrentIndex(2);
}

} // namespace VeltraneOrlet
