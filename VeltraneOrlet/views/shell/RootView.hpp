#pragma once

#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>

class QListWidget;
class QSplitter;

namespace VeltraneOrlet {

class AppModel;
class DetailHost;
class ProgressBanner;

// The main window's content: the sidebar of the seven screens bound both ways to the model's
// screen, the detail column, and the banner at the bottom (a running move to the Trash, or the
// last put back's message for 4 seconds). Keeps no state of its own but the banner's timer.
class RootView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarMinimumWidth = 170, sidebarIdealWidth = 190;
    static constexpr int bannerBottomGap = 18;

    explicit RootView(AppModel& model, QWidget* parent = nullptr);

    QListWidget* sidebar() const { return sidebar_; }
    DetailHost* detail() const { return detail_; }
    ProgressBanner* banner() const { return banner_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void selectScreen();
    void refreshBanner();
    void placeBanner();
    // Ends the put-back message's wait, early or on time: the message goes when it is still the
    // one the wait began with.
    void endPutBackWait();

    AppModel& model_;
    QSplitter* splitter_;
    QListWidget* sidebar_;
    DetailHost* detail_;
    ProgressBanner* banner_;
    QTimer putBackWait_;
    std::optional<std::string> waitingMessage_;
};

} // namespace VeltraneOrlet
