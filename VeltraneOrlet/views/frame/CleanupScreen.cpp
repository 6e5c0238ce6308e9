#include "VeltraneOrlet/views/frame/CleanupScreen.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/scan/ScanFirst.hpp"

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
    connect(picker, &Picker::picked, this, std::move(picked));
    return picker;
}

Spinner* CleanupScreen::makeSpinner(const QString& objectName, QWidget* parent)
{
    auto* spinner = new Spinner(Spinner::Size::small, parent);
    spinner->setObjectName(objectName);
    return spinner;
}

MoveButton* CleanupScreen::endHeader(HandOverFrom from, QBoxLayout* row)
{
    auto* button = new MoveButton(frame_.header);
    handOver(*button, model_, std::move(from));
    (row ? row : frame_.headerLayout)->addWidget(button);
    scanFirst_ = new ScanFirst(model_, frame_.content);
    frame_.content->addWidget(scanFirst_);
    return button;
}

QWidget* CleanupScreen::content() const
{
    return frame_.content;
}

ContentPages CleanupScreen::addPages(QWidget* empty, QWidget* list)
{
    frame_.content->addWidget(empty);
    frame_.content->addWidget(list);
    return {scanFirst_, empty, list};
}

void CleanupScreen::showPages(const ContentPages& pages, const ContentState& state)
{
    showPageFor(*frame_.content, pages, state);
}

void CleanupScreen::showContentOn(std::initializer_list<void (AppModel::*)()> changes,
                                  std::initializer_list<const QAbstractItemModel*> lists)
{
    connect(&model_, &AppModel::treeChanged, this, &CleanupScreen::showContent);
    for (auto changed : changes) connect(&model_, changed, this, &CleanupScreen::showContent);
    for (const QAbstractItemModel* list : lists)
        connect(list, &QAbstractItemModel::modelReset, this, &CleanupScreen::showContent);
}

} // namespace VeltraneOrlet
