#pragma once

#include <QWidget>

#include <cstdint>

namespace VeltraneOrlet {

// A row's bar: a rounded accent bar from the leading edge, scaled against the largest entry.
class BiggestBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 8;
    static constexpr qreal radius = 3;

    BiggestBar(std::uint64_t bytes, std::uint64_t largest, QWidget* parent = nullptr);

    // The bar's width at the widget's current width.
    double barWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint64_t bytes_;
    std::uint64_t largest_;
};

} // namespace VeltraneOrlet
