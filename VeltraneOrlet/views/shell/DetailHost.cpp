#include "VeltraneOrlet/views/shell/DetailHost.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/shell/ScreenFactory.hpp"

#include <QVBoxLayout>

namespace VeltraneOrlet {

DetailHost::DetailHost(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("detail"));
    setAutoFillBackground(true); // the page colour, under every screen
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &AppModel::screenChanged, this, &DetailHost::showScreen);
    showScreen();
}

void DetailHost::showScreen()
{
    // The old screen may be the sender of the change (a button that opens another screen): it
    // goes once its event is done.
    if (current_) {
        layout()->removeWidget(current_);
        current_->hide();
        current_->deleteLater();
    }
    current_ = makeScreen(model_.screen(), model_, this);
    layout()->addWidget(current_);
    current_->show();
}

} // namespace VeltraneOrlet
