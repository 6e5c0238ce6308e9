/*
 * Puts together the shared parts of a clean-up screen and keeps its content up to date.
 * `endHeader` makes the move button and the invitation page, and `addPages` then stacks a list's
 * two pages behind that invitation and returns the three together. `showPages` later picks one of
 * such a set. `showContentOn` ties signals of the model and the lists to the screen's own
 * `showContent`, which decides again what to show.
 */
#include "VeltraneOrlet/views/frame/CleanupScreen.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/TabOrder.hpp"
#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/scan/ScanFirst.hpp"

#include "OrletCore/support/Check.hpp"

#include <QAbstractItemModel>
#include <QStackedWidget>

namespace VeltraneOrlet {

CleanupScreen::CleanupScreen(AppModel& model, QBoxLayout::Direction headerDirection, QWidget* parent)
    : QWidget(parent), model_(model), frame_(frameScreen(*this, headerDirection))
{
}

Picker* CleanupScreen::makePicker(const char* title, std::vector<Picker::Choice> choices, const QString& objectName,
                                  QWidget* parent, std::function<void(double)> picked)
{
    auto* picker = new Picker(title, std::move(choices), parent);
    picker->setObjectName(objectName);
    // With the screen as the context object, Qt drops the connection when either end is destroyed,
    // so a callback that captures the screen is not run after it is gone.
    connect(picker, &Picker::picked, this, std::move(picked));
    return picker;
}

Spinner* CleanupScreen::makeSpinner(const QString& objectName, QWidget* parent)
{
    auto* spinner = new Spinner(Spinner::Size::small, parent);
    spinner->setObjectName(objectName);
    return spinner;
}

void CleanupScreen::endHeader(HandOverFrom from, QBoxLayout* row)
{
    // A null button marks a header that is still open.
    ORLET_CHECK(moveButton_ == nullptr, "a clean-up screen ends its header once");
    moveButton_ = new MoveButton(frame_.header);
    handOver(*moveButton_, model_, std::move(from));
    (row ? row : frame_.headerLayout)->addWidget(moveButton_);
    scanFirst_ = new ScanFirst(model_, frame_.content);
    frame_.content->addWidget(scanFirst_);
}

QWidget* CleanupScreen::content() const
{
    return frame_.content;
}

ContentPages CleanupScreen::addPages(QWidget* empty, RowView* list)
{
    ORLET_CHECK(scanFirst_ != nullptr, "a clean-up screen ends its header before it adds the pages of a list");
    list->pressOnReturn(moveButton_);
    frame_.content->addWidget(empty);
    frame_.content->addWidget(list);
    // The ticks are made before the button that acts on them is reached.
    TabOrder::placeAfter(frame_.content, moveButton_);
    // Nothing here keeps this set: the screen holds it and passes it back to `showPages`.
    return {scanFirst_, empty, list};
}

void CleanupScreen::showPages(const ContentPages& pages, const ContentState& state)
{
    showPageFor(*frame_.content, pages, state);
}

void CleanupScreen::showContentOn(std::initializer_list<void (AppModel::*)()> changes,
                                  std::initializer_list<const QAbstractItemModel*> lists)
{
    // Connected whatever `changes` holds; naming `treeChanged` there as well would run
    // `showContent` twice per change.
    connect(&model_, &AppModel::treeChanged, this, &CleanupScreen::showContent);
    for (auto changed : changes) connect(&model_, changed, this, &CleanupScreen::showContent);
    // Only full resets are heard, as `ItemsModel::reload` makes them; rows inserted or removed
    // singly would not refresh the page.
    for (const QAbstractItemModel* list : lists)
        connect(list, &QAbstractItemModel::modelReset, this, &CleanupScreen::showContent);
}

} // namespace VeltraneOrlet
