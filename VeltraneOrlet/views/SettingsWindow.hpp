#pragma once

#include <QWidget>

namespace VeltraneOrlet {

class AppModel;

// The Settings window, which hosts the settings view.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWindow(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

} // namespace VeltraneOrlet
