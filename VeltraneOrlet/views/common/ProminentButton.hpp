#pragma once

#include <QColor>
#include <QPushButton>

namespace VeltraneOrlet {

// The bordered prominent button: a filled rounded button in a tint (the accent unless told
// otherwise) with white text, as high as the style's ordinary push button.
class ProminentButton final : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(const QString& text = {}, QWidget* parent = nullptr);

    void setTint(const QColor& tint);
    const QColor& tint() const { return tint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
};

} // namespace VeltraneOrlet
