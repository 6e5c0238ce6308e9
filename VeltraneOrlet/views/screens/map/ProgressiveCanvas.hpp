#pragma once

#include <QWidget>

namespace VeltraneOrlet {

class MapController;

// The treemap of a running scan: the scan root's entries as measured so far. No hover, click or
// menu.
class ProgressiveCanvas final : public QWidget {
    Q_OBJECT

public:
    explicit ProgressiveCanvas(MapController& map, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MapController& map_;
};

} // namespace VeltraneOrlet
