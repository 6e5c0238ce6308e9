#pragma once

#include <QWidget>

namespace VeltraneOrlet {

// The one line that divides a screen's parts (a header from its content, a card's blocks): a
// hairline one pixel high across the width it is given.
class Divider final : public QWidget {
    Q_OBJECT

public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace VeltraneOrlet
