#pragma once

#include "VeltraneOrlet/views/screens/map/MapController.hpp"

#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace VeltraneOrlet {

class AppModel;
class ElidedLabel;
class FitSwitcher;
class MapCanvas;
class ProgressiveCanvas;

// The Map screen: the header bar with the breadcrumbs, the canvas area (the treemap, the
// progressive canvas of a running scan, or the invitation to scan) and the readout bar with the
// hovered tile or the hint and the legend. Its state lives as long as the screen is shown.
class MapView final : public QWidget {
    Q_OBJECT

public:
    explicit MapView(AppModel& model, QWidget* parent = nullptr);
    // With replaced layouts, for tests.
    MapView(AppModel& model, MapLayoutJob::Operations layout, QWidget* parent = nullptr);
    ~MapView() override;

    MapController& controller() { return controller_; }
    MapCanvas* canvas() const { return canvas_; }
    // The page shown in the canvas area: the canvas, the progressive canvas or the empty state.
    QWidget* shownPage() const;
    // The legend, shown only while it fits.
    FitSwitcher* legendSwitch() const { return legendSwitch_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The header bar of the crumbs; the canvas area's pages; the readout bar with the legend.
    void addHeader(QBoxLayout& column);
    void addCanvasArea(QBoxLayout& column);
    void addReadout(QBoxLayout& column);
    // The keys that go up a level, and what follows the model and the controller.
    void connectKeysAndModel();
    void rebuildHeader();
    void refreshPage();
    void refreshReadout();

    AppModel& model_;
    MapController controller_;

    QWidget* header_ = nullptr;
    QHBoxLayout* headerRow_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    MapCanvas* canvas_ = nullptr;
    ProgressiveCanvas* progressive_ = nullptr;
    QWidget* emptyState_ = nullptr;

    QWidget* dot_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* share_ = nullptr;
    QLabel* hint_ = nullptr;
    FitSwitcher* legendSwitch_ = nullptr;
};

} // namespace VeltraneOrlet
