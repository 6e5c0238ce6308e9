/*
 * Builds the pane for one application's plan and keeps it in step with the model. The constructor
 * stacks header, running notice, item list and footer; showPlan() then fills the list and header,
 * while a change of ticks leads to showFooter() alone. The header is placed by hand in HeaderRow,
 * because its name and quit button share the width by a rule of their own. Quitting asks for
 * confirmation, then schedules a new plan through the model, which comes back to the pane by way
 * of showPlan().
 */
#include "VeltraneOrlet/views/screens/uninstall/PlanPane.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/AppQuitter.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/ElidedButton.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/ProminentButton.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/MoveButton.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/uninstall/AppIcon.hpp"
#include "VeltraneOrlet/views/screens/uninstall/PlanDelegate.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace VeltraneOrlet {
namespace {

using Text::oneLine;

// "Version 1.2 · com.example.app", either part only when the app has it.
QString versionLine(const OrletCore::InstalledApp& app)
{
    // Joining a list places the separator only between parts that exist, so an app with just a
    // version or just an identifier gets no stray separator, and one with neither gets an empty
    // line.
    QStringList parts;
    if (app.version) parts << Text::of(Texts::versionPrefix) + Text::of(*app.version);
    if (app.bundleID) parts << Text::of(*app.bundleID);
    return parts.join(Text::of(Texts::captionSeparator));
}

} // namespace

// The header's row: the icon, the name with the lines under it, and the quit button while copies
// of the application run, 14 apart. The name is given its whole width before the button its text;
// the button's text is cut down to its shortest before the name is cut.
class PlanPane::HeaderRow final : public QWidget {
public:
    // The fixed vertical policy holds the row at the height sizeHint() reports, so spare height in
    // the pane goes to the list.
    explicit HeaderRow(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

    // Only stores the pointers. Until it has been called quit_ is null, which the size hints and
    // place() take as the sign that there is nothing to measure or place yet.
    void hold(QWidget* icon, QWidget* names, ElidedButton* quit)
    {
        icon_ = icon;
        names_ = names;
        quit_ = quit;
    }

    QSize sizeHint() const override
    {
        return quit_ ? measure(names_->sizeHint().width(), quit_->sizeHint().width()) : QSize();
    }
    QSize minimumSizeHint() const override
    {
        return quit_ ? measure(names_->minimumSizeHint().width(), quit_->minimumSizeHint().width()) : QSize();
    }

    // Places the parts in the row's width.
    void place()
    {
        if (quit_ == nullptr) return;
        const bool quits = !quit_->isHidden();
        const QSize button = quit_->sizeHint();
        // The width left for name and button after the icon and the gaps. The second gap counts
        // only while the button is shown: a row 500 wide leaves 500 - 48 - 14 - 14 = 424 with the
        // button and 438 without it.
        const int room = std::max(0, width() - headerIcon - headerSpacing - (quits ? headerSpacing : 0));
        // The button gets what the name leaves, held between its shortest and its full width. With
        // 424 of room and a button of 60 to 150, a name wanting 300 leaves the button 124; a name
        // wanting 400 would leave 24, so the button takes 60 and the name is cut to 364. Both
        // bounds are capped at the room because std::clamp needs its lower bound not to exceed its
        // upper one, which also relies on the button's minimum hint not being larger than its size
        // hint.
        const int buttonWidth =
            quits ? std::clamp(room - names_->sizeHint().width(), std::min(quit_->minimumSizeHint().width(), room),
                               std::min(button.width(), room))
                  : 0;
        const int middle = height() / 2;
        icon_->setGeometry(0, middle - headerIcon / 2, headerIcon, headerIcon);
        const int namesHeight = names_->sizeHint().height();
        names_->setGeometry(headerIcon + headerSpacing, middle - namesHeight / 2, room - buttonWidth, namesHeight);
        // Set against the right edge, the button starts exactly one gap after the names end, since
        // that gap was already taken out of the room.
        if (quits) quit_->setGeometry(width() - buttonWidth, middle - button.height() / 2, buttonWidth, button.height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
    bool event(QEvent* event) override
    {
        // A part whose size changed (a name, the button shown) asks for its place again.
        if (event->type() == QEvent::LayoutRequest) {
            // The row has no QLayout, so it must do both halves itself: tell the pane's layout
            // that its hints changed, and move its own parts even if the row's size stays the same
            // and no resize follows.
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    // Shared by both hints, which differ only in the widths passed in; the height comes from the
    // full size hints either way. Names of 200 and a button of 100 give 48 + 14 + 200 + 14 + 100 =
    // 376, or 262 with the button hidden.
    QSize measure(int names, int button) const
    {
        // isHidden() tells whether the button itself was hidden, whatever its parents are doing.
        // isVisible() would be false before the window is shown and would leave the button out of
        // the first measurement.
        const bool quits = !quit_->isHidden();
        const int width = headerIcon + headerSpacing + names + (quits ? headerSpacing + button : 0);
        const int height = std::max({headerIcon, names_->sizeHint().height(), quits ? quit_->sizeHint().height() : 0});
        return {width, height};
    }

    QWidget* icon_ = nullptr;
    QWidget* names_ = nullptr;
    ElidedButton* quit_ = nullptr;
};

// The order of the four add calls is both the order on screen and a dependency: addFooter() uses
// the planView_ that addItems() creates, and the connections below need move_ and quit_.
PlanPane::PlanPane(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("uninstallPlan"));
    auto* pane = new QVBoxLayout(this);
    pane->setContentsMargins(20, 20, 20, 20);
    pane->setSpacing(14);
    addHeader(*pane);
    addRunning(*pane);
    addItems(*pane);
    addFooter(*pane);

    connect(&planModel_, &PlanModel::ticksChanged, this, &PlanPane::showFooter);
    // The ticks stay with the plan they were made in; a plan of other items presets them anew.
    handOver(*move_, model_, {.lists = {&planModel_}, .keepsTicks = true});
    connect(quit_, &QPushButton::clicked, this, &PlanPane::quit);
}

void PlanPane::addHeader(QBoxLayout& pane)
{
    auto* header = new HeaderRow(this);
    icon_ = pictureLabel(header);
    icon_->setFixedSize(headerIcon, headerIcon);
    auto* names = new QWidget(header);
    auto* lines = new QVBoxLayout(names);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    // A long name or version line is cut, so the header never pushes the plan out of the window.
    name_ = new ElidedLabel({}, Qt::ElideMiddle, names);
    name_->setObjectName(QStringLiteral("planName"));
    name_->setFont(Fonts::title3(QFont::DemiBold));
    lines->addWidget(name_);
    // The lines under the name take the room the name and the button leave them.
    caption_ = new ElidedLabel({}, Qt::ElideRight, names);
    caption_->setObjectName(QStringLiteral("planVersion"));
    caption_->setFont(Fonts::caption());
    caption_->setTone(Theme::Tone::secondary);
    // An ignored width keeps this line out of the names' size hint, and the path line below does
    // the same. The hint's width then follows the name alone, so a long path cannot squeeze the
    // quit button in HeaderRow::place().
    caption_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lines->addWidget(caption_);
    path_ = new ElidedLabel({}, Qt::ElideMiddle, names);
    path_->setObjectName(QStringLiteral("planPath"));
    path_->setFont(Fonts::caption());
    path_->setTone(Theme::Tone::secondary);
    path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lines->addWidget(path_);
    quit_ = new ElidedButton(header);
    quit_->setObjectName(QStringLiteral("quitApp"));
    // The parts are handed over once all of them exist, since place() and the size hints use the
    // three together.
    header->hold(icon_, names, quit_);
    header_ = header;
    pane.addWidget(header);
}

void PlanPane::addRunning(QBoxLayout& pane)
{
    running_ = new QWidget(this);
    auto* runningRow = new QHBoxLayout(running_);
    runningRow->setContentsMargins(0, 0, 0, 0);
    runningRow->setSpacing(6);
    QLabel* runningIcon = pictureLabel(running_);
    Icons::setSymbol(runningIcon, QStringLiteral("exclamationmark.circle"), 14, Theme::secondaryText);
    runningRow->addWidget(runningIcon);
    runningText_ = plainLabel({}, running_, {.tone = Theme::Tone::secondary, .wraps = true});
    runningText_->setObjectName(QStringLiteral("appRunning"));
    // The stretch gives the text the rest of the row, so it wraps at the pane's width while the
    // icon keeps its own size.
    runningRow->addWidget(runningText_, 1);
    pane.addWidget(running_);
}

void PlanPane::addItems(QBoxLayout& pane)
{
    planView_ = new RowView(RowView::Look::sections, this);
    planView_->setObjectName(QStringLiteral("planItems"));
    planView_->setModel(&planModel_);
    keepSectionsOpen(planView_);
    // The delegate and the view receive the same callback, so a reveal started through either one
    // reaches the model in the same way.
    const auto reveal = [this](const std::string& itemPath) { model_.reveal(itemPath); };
    planView_->setItemDelegate(new PlanDelegate(reveal, planView_));
    planView_->setReveal(reveal);
    pane.addWidget(planView_, 1);
}

void PlanPane::addFooter(QBoxLayout& pane)
{
    auto* footer = new QHBoxLayout();
    selected_ = plainLabel({}, this, {.tone = Theme::Tone::secondary});
    selected_->setObjectName(QStringLiteral("selectedSize"));
    footer->addWidget(selected_);
    // The stretch keeps the size at the left edge and the button at the right one.
    footer->addStretch(1);
    move_ = new ProminentButton({}, this);
    move_->setObjectName(QStringLiteral("moveToTrash"));
    move_->setAutoDefault(true);
    // Needs the list to exist already, which is why the footer is added after the items.
    planView_->pressOnReturn(move_);
    footer->addWidget(move_);
    pane.addLayout(footer);
}

// Without a plan the list is emptied but the header keeps the last application's texts.
// UninstallView::showDetail() shows this pane only while there is a plan for the chosen app.
void PlanPane::showPlan(const std::optional<OrletCore::UninstallPlan>& plan)
{
    planModel_.reset(plan);
    if (plan) showHeader(*plan);
}

void PlanPane::showHeader(const OrletCore::UninstallPlan& plan)
{
    const QString name = Text::of(plan.app.name);
    icon_->setPixmap(AppIcon::image(plan.app.path).pixmap(headerIcon, headerIcon));
    name_->setText(name);
    caption_->setText(versionLine(plan.app));
    path_->setText(Text::of(plan.app.path));
    // The quit button and the notice follow this one flag, so they appear and vanish together.
    const bool running = !plan.runningProcesses.empty();
    quit_->setWholeText(Text::of(Texts::quitApp).arg(oneLine(name)));
    quit_->setVisible(running);
    runningText_->setText(Text::of(Texts::appIsRunning).arg(oneLine(name)));
    running_->setVisible(running);
    // The new name and the button's visibility change how the row is shared out. Placing the parts
    // here applies that at once, without waiting for a posted layout request to arrive.
    header_->updateGeometry();
    header_->place();
}

void PlanPane::showFooter()
{
    // The total is computed afresh from the model each time, so it is right both after a tick and
    // after a new plan with other sizes.
    selected_->setText(Text::of(Texts::selectedAbout).arg(Text::of(OrletCore::ByteFormat::string(planModel_.tickedBytes()))));
    planView_->viewport()->update();
}

void PlanPane::quit()
{
    const std::optional<OrletCore::UninstallPlan>& plan = model_.uninstallPlan();
    if (!plan) return;
    // A copy, because `plan` refers to the model's own value, which may be replaced while the
    // question is open or before the delayed call below runs.
    const OrletCore::InstalledApp app = plan->app;
    const std::string name = app.name;
    const Desktop::Alert alert{QString::fromUtf8(Texts::quitQuestion).arg(Text::of(name)).toStdString(),
                               Texts::quitExplanation, Texts::quitButton, Texts::cancelButton};
    // Declining ends here: nothing is quit and no new plan is scheduled.
    if (!model_.confirm(alert)) return;
    AppQuitter::quit(app.path);
    // The plan is made again a moment later, whatever is chosen by then.
    AppModel* const model = &model_;
    // The callback holds the model pointer and its own copy of the app, not the pane, so it
    // touches no widget when it runs.
    MainThread::after(model_.timing().replan, model, [model, app] { model->planUninstall(app); });
}

} // namespace VeltraneOrlet
