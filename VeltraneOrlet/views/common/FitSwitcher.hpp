#pragma once

#include <QWidget>

#include <vector>

namespace VeltraneOrlet {

// Shows the first of its alternatives that fits the space it is given, along the chosen axes (by
// each alternative's preferred size); when none fits, the last one. An empty widget as the last
// alternative makes "shown only when it fits".
class FitSwitcher final : public QWidget {
    Q_OBJECT

public:
    explicit FitSwitcher(Qt::Orientations axes = Qt::Horizontal, QWidget* parent = nullptr);

    // Alternatives in the order of preference; the switcher takes them.
    void addAlternative(QWidget* alternative);
    QWidget* current() const;
    int currentIndex() const { return current_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool fits(const QWidget* alternative, QSize space) const;
    void choose();

    Qt::Orientations axes_;
    std::vector<QWidget*> alternatives_;
    int current_ = -1;
};

} // namespace VeltraneOrlet
