#pragma once

#include <QPushButton>

namespace VeltraneOrlet {

// The bordered prominent button: a filled rounded button in the accent colour with white text, as
// high as the style's ordinary push button.
class ProminentButton final : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace VeltraneOrlet
