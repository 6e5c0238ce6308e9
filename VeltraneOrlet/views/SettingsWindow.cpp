#include "VeltraneOrlet/views/SettingsWindow.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/settings/SettingsView.hpp"

#include <QVBoxLayout>

namespace VeltraneOrlet {

SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent) : QWidget(parent, Qt::Window), model_(model)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QString::fromUtf8(Texts::settingsTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form's width is fixed and its height is what its content needs.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new SettingsView(model_, model_.environment().loginItem, this));
}

} // namespace VeltraneOrlet
