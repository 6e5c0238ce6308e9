#pragma once

#include <QDialog>
#include <QTimer>

class QPushButton;

namespace VeltraneOrlet {

class AppModel;

// The sheet shown while Full Disk Access counts as missing: why access is needed, the way to the
// settings, the two usual snags, and a wait that probes the model once a second until access is
// granted. The user cannot close it: Escape and the window's close do nothing; the main window
// closes it once access no longer counts as missing.
class OnboardingView final : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;

    explicit OnboardingView(AppModel& model, QWidget* parent = nullptr);

    QPushButton* openSettings() const { return openSettings_; }
    bool isPolling() const { return poll_.isActive(); }
    int pollMilliseconds() const { return poll_.interval(); }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void probe();

    AppModel& model_;
    QPushButton* openSettings_;
    QTimer poll_;
};

} // namespace VeltraneOrlet
