#pragma once

#include <QMainWindow>

class QAction;

namespace VeltraneOrlet {

class AppModel;

// The one main window: the root view and the menu bar.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int defaultWidth = 1180, defaultHeight = 760;
    static constexpr int minimumWidth = 900, minimumHeight = 600;

    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

signals:
    void settingsRequested();
    void quitRequested();
    // The user closed the window.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppModel& model_;
};

} // namespace VeltraneOrlet
