#pragma once

#include <QWidget>

namespace VeltraneOrlet {

class AppModel;

// The Settings window, which hosts the settings view. It belongs to the window given as its
// parent (the main window): the desktop keeps it above that window, it opens centred over it with
// the focus shown on its first control, and Escape or Ctrl+W closes it.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWindow(AppModel& model, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppModel& model_;
};

} // namespace VeltraneOrlet
