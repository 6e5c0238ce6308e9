#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace VeltraneOrlet {

// The indeterminate progress spinner: twelve spokes turning while the spinner is shown.
class Spinner final : public QWidget {
    Q_OBJECT

public:
    enum class Size { small = 16, regular = 24 };

    explicit Spinner(Size size = Size::small, QWidget* parent = nullptr);

    // Whether it is turning now (shown on screen).
    bool isSpinning() const { return timer_.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int side_;
    int step_ = 0;
    QBasicTimer timer_;
};

} // namespace VeltraneOrlet
