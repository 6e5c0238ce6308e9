#include "VeltraneOrlet/views/SettingsWindow.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"

#include <QVBoxLayout>

namespace VeltraneOrlet {

SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent) : QWidget(parent, Qt::Window), model_(model)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QString::fromUtf8(Texts::settingsTitle));
    // The settings view takes this place.
    auto* layout = new QVBoxLayout(this);
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("settingsView"));
    layout->addWidget(view);
    resize(480, 360);
}

} // namespace VeltraneOrlet
