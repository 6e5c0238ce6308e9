#include "VeltraneOrlet/views/screens/uninstall/UninstallView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/AppQuitter.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/ProminentButton.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/MoveButton.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/uninstall/AppIcon.hpp"
#include "VeltraneOrlet/views/screens/uninstall/PlanDelegate.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace VeltraneOrlet {
namespace {

using Text::oneLine;

constexpr int listIcon = 20, headerIcon = 48;
constexpr int sidePadding = 8;

// "Version 1.2 · com.example.app", either part only when the app has it.
QString versionLine(const OrletCore::InstalledApp& app)
{
    QStringList parts;
    if (app.version) parts << Text::of(Texts::versionPrefix) + Text::of(*app.version);
    if (app.bundleID) parts << Text::of(*app.bundleID);
    return parts.join(Text::of(Texts::captionSeparator));
}

std::optional<std::vector<std::string>> identifiers(const std::optional<OrletCore::UninstallPlan>& plan)
{
    if (!plan) return std::nullopt;
    std::vector<std::string> ids;
    for (const OrletCore::DeletionItem& item : plan->items) ids.push_back(item.id);
    return ids;
}

// The list's rows 8 points in from both sides, the selection's band and the focus mark included.
class InsetRows final : public FocusMark::StyledRowDelegate {
public:
    explicit InsetRows(QObject* parent) : StyledRowDelegate({}, parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem inset(option);
        inset.rect.adjust(sidePadding, 0, -sidePadding, 0);
        StyledRowDelegate::paint(painter, inset, index);
    }
};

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

    // The application list.
    auto* left = new QWidget(split);
    left->setMinimumWidth(240);
    left->setMaximumWidth(360);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    search_ = new QLineEdit(left);
    search_->setObjectName(QStringLiteral("appSearch"));
    search_->setPlaceholderText(Text::of(Texts::searchApps));
    search_->setAccessibleName(Text::of(Texts::searchApps));
    search_->setClearButtonEnabled(true);
    auto* searchBox = new QVBoxLayout();
    searchBox->setContentsMargins(10, 10, 10, 10);
    searchBox->addWidget(search_);
    leftLayout->addLayout(searchBox);
    appView_ = new QListView(left);
    appView_->setObjectName(QStringLiteral("appList"));
    appView_->setModel(&appListModel_);
    appView_->setIconSize(QSize(listIcon, listIcon));
    appView_->setSelectionMode(QAbstractItemView::SingleSelection);
    appView_->setUniformItemSizes(false);
    appView_->setFrameShape(QFrame::NoFrame);
    appView_->setItemDelegate(new InsetRows(appView_));
    FocusMark::track(appView_, appView_->viewport());
    appView_->setTextElideMode(Qt::ElideRight);
    leftLayout->addWidget(appView_, 1);
    appsSpinner_ = new Spinner(Spinner::Size::small, left);
    auto* spinnerBox = new QHBoxLayout();
    spinnerBox->setContentsMargins(8, 8, 8, 8);
    spinnerBox->addWidget(appsSpinner_, 0, Qt::AlignCenter);
    leftLayout->addLayout(spinnerBox);

    // The detail: the plan, the search for leftovers, or the invitation to choose.
    detail_ = new QStackedWidget(split);
    detail_->setObjectName(QStringLiteral("uninstallDetail"));
    detail_->setMinimumWidth(420);

    planPane_ = new QWidget(detail_);
    planPane_->setObjectName(QStringLiteral("uninstallPlan"));
    auto* plan = new QVBoxLayout(planPane_);
    plan->setContentsMargins(20, 20, 20, 20);
    plan->setSpacing(14);
    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    planIcon_ = pictureLabel(planPane_);
    planIcon_->setFixedSize(headerIcon, headerIcon);
    header->addWidget(planIcon_);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    // A long name or version line is cut, so the header never pushes the plan out of the window.
    planName_ = new ElidedLabel({}, Qt::ElideMiddle, planPane_);
    planName_->setObjectName(QStringLiteral("planName"));
    planName_->setFont(Fonts::title3(QFont::DemiBold));
    names->addWidget(planName_);
    planCaption_ = new ElidedLabel({}, Qt::ElideRight, planPane_);
    planCaption_->setObjectName(QStringLiteral("planVersion"));
    planCaption_->setFont(Fonts::caption());
    planCaption_->setTone(Theme::Tone::secondary);
    names->addWidget(planCaption_);
    auto* path = new ElidedLabel({}, Qt::ElideMiddle, planPane_);
    path->setObjectName(QStringLiteral("planPath"));
    path->setFont(Fonts::caption());
    path->setTone(Theme::Tone::secondary);
    planPath_ = path;
    names->addWidget(path);
    header->addLayout(names, 1);
    quit_ = new QPushButton(planPane_);
    quit_->setObjectName(QStringLiteral("quitApp"));
    header->addWidget(quit_);
    plan->addLayout(header);

    running_ = new QWidget(planPane_);
    auto* runningRow = new QHBoxLayout(running_);
    runningRow->setContentsMargins(0, 0, 0, 0);
    runningRow->setSpacing(6);
    QLabel* runningIcon = pictureLabel(running_);
    Icons::setSymbol(runningIcon, QStringLiteral("exclamationmark.circle"), 14, Theme::secondaryText);
    runningRow->addWidget(runningIcon);
    runningText_ = plainLabel({}, running_, {.tone = Theme::Tone::secondary, .wraps = true});
    runningText_->setObjectName(QStringLiteral("appRunning"));
    runningRow->addWidget(runningText_, 1);
    plan->addWidget(running_);

    planView_ = new RowView(RowView::Look::sections, planPane_);
    planView_->setObjectName(QStringLiteral("planItems"));
    planView_->setModel(&planModel_);
    keepSectionsOpen(planView_);
    const auto reveal = [this](const std::string& itemPath) { model_.reveal(itemPath); };
    planView_->setItemDelegate(new PlanDelegate(reveal, planView_));
    planView_->setReveal(reveal);
    plan->addWidget(planView_, 1);

    auto* footer = new QHBoxLayout();
    selected_ = plainLabel({}, planPane_, {.tone = Theme::Tone::secondary});
    selected_->setObjectName(QStringLiteral("selectedSize"));
    footer->addWidget(selected_);
    footer->addStretch(1);
    move_ = new ProminentButton({}, planPane_);
    move_->setObjectName(QStringLiteral("moveToTrash"));
    move_->setAutoDefault(true);
    planView_->pressOnReturn(move_);
    footer->addWidget(move_);
    plan->addLayout(footer);
    detail_->addWidget(planPane_);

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

    split->addWidget(left);
    split->addWidget(detail_);
    split->setStretchFactor(1, 1);
    split->setSizes({280, 800});

    // Return chooses the current application, as Space and a click do.
    connect(appView_, &QListView::activated, this,
            [this](const QModelIndex& row) { appView_->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect); });
    connect(search_, &QLineEdit::textChanged, this, &UninstallView::refilter);
    connect(appView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList chosen = appView_->selectionModel()->selectedIndexes();
        if (chosen.isEmpty()) return; // a filtered-out choice stays chosen
        setSelection(chosen.first().data(AppListModel::pathRole).toByteArray().toStdString());
    });
    connect(&planModel_, &PlanModel::ticksChanged, this, &UninstallView::showFooter);
    // The ticks stay with the plan they were made in; a plan of other items presets them anew.
    handOver(*move_, model_, {.lists = {&planModel_}, .keepsTicks = true});
    connect(quit_, &QPushButton::clicked, this, &UninstallView::quit);
    connect(&model_, &AppModel::appsChanged, this, &UninstallView::appsChanged);
    connect(&model_, &AppModel::appsLoadingChanged, this, [this] { appsSpinner_->setVisible(model_.appsLoading()); });
    connect(&model_, &AppModel::uninstallPlanChanged, this, &UninstallView::planChanged);
    connect(&model_, &AppModel::uninstallLoadingChanged, this, &UninstallView::showDetail);

    refilter();
    // The screen starts afresh: no app chosen, no ticks; a plan already made is shown whole when
    // its app is chosen again, and compared with the next one, so only a plan of other items
    // presets the ticks.
    showPlan();
    planIDs_ = identifiers(model_.uninstallPlan());
    appsSpinner_->setVisible(model_.appsLoading());
    if (model_.apps().empty()) model_.loadApps();
    showFooter();
    showDetail();
}

void UninstallView::setSelection(std::optional<std::string> path)
{
    if (path == selection_) return;
    selection_ = std::move(path);
    showSelection();
    // Choosing an app that is listed: the ticks are cleared and its plan is made.
    if (selection_) {
        for (const OrletCore::InstalledApp& app : model_.apps()) {
            if (app.path != *selection_) continue;
            planModel_.clearTicks();
            model_.planUninstall(app);
            break;
        }
    }
    showDetail();
}

void UninstallView::appsChanged()
{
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
    showPlan();
    if (ids != planIDs_) {
        // Other items: the suggested ones that may move are ticked anew.
        std::set<std::string> preset;
        if (plan)
            for (const OrletCore::DeletionItem& item : plan->items)
                if (item.preselected && item.isSelectable()) preset.insert(item.id);
        planModel_.setTicks(std::move(preset));
        planIDs_ = std::move(ids);
    }
    showFooter();
    showDetail();
}

void UninstallView::refilter()
{
    appListModel_.reset(model_.apps(), search_->text());
    showSelection();
}

void UninstallView::showSelection()
{
    const QSignalBlocker quiet(appView_->selectionModel());
    const int row = selection_ ? appListModel_.rowOf(*selection_) : -1;
    if (row < 0) appView_->selectionModel()->clearSelection();
    else appView_->selectionModel()->select(appListModel_.index(row), QItemSelectionModel::ClearAndSelect);
    appView_->viewport()->update();
}

void UninstallView::showDetail()
{
    const std::optional<OrletCore::UninstallPlan>& plan = model_.uninstallPlan();
    if (plan && selection_ && plan->app.path == *selection_) detail_->setCurrentWidget(planPane_);
    else if (model_.uninstallLoading()) detail_->setCurrentIndex(1);
    else detail_->setCurrentIndex(2);
}

void UninstallView::showPlan()
{
    const std::optional<OrletCore::UninstallPlan>& plan = model_.uninstallPlan();
    planModel_.reset(plan);
    if (plan) showPlanHeader(*plan);
}

void UninstallView::showPlanHeader(const OrletCore::UninstallPlan& plan)
{
    const QString name = Text::of(plan.app.name);
    planIcon_->setPixmap(AppIcon::image(plan.app.path).pixmap(headerIcon, headerIcon));
    planName_->setText(name);
    planCaption_->setText(versionLine(plan.app));
    planPath_->setText(Text::of(plan.app.path));
    const bool running = !plan.runningProcesses.empty();
    quit_->setText(Text::forButton(Text::of(Texts::quitApp).arg(oneLine(name))));
    quit_->setVisible(running);
    runningText_->setText(Text::of(Texts::appIsRunning).arg(oneLine(name)));
    running_->setVisible(running);
}

void UninstallView::showFooter()
{
    selected_->setText(Text::of(Texts::selectedAbout).arg(Text::of(OrletCore::ByteFormat::string(planModel_.tickedBytes()))));
    planView_->viewport()->update();
}

void UninstallView::quit()
{
    const std::optional<OrletCore::UninstallPlan>& plan = model_.uninstallPlan();
    if (!plan) return;
    const OrletCore::InstalledApp app = plan->app;
    const std::string name = app.name;
    const Desktop::Alert alert{QString::fromUtf8(Texts::quitQuestion).arg(Text::of(name)).toStdString(),
                               Texts::quitExplanation, Texts::quitButton, Texts::cancelButton};
    if (!model_.confirm(alert)) return;
    AppQuitter::quit(app.path);
    // The plan is made again a moment later, whatever is chosen by then.
    AppModel* const model = &model_;
    MainThread::after(model_.timing().replan, model, [model, app] { model->planUninstall(app); });
}

} // namespace VeltraneOrlet
