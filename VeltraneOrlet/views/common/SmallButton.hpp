#pragma once

#include <QFont>
#include <QPushButton>
#include <QSize>
#include <QString>

namespace VeltraneOrlet {

// The small push button: the callout font, 10 pixels either side of its text, as high as its line
// and 8 pixels more, with the focus ring's room around it. Lists that draw a button into a row draw
// its body to the same measure.
class SmallButton final : public QPushButton {
    Q_OBJECT

public:
    static QFont font();
    // The size of a small button's body showing `text` (a "&&" counts as one "&").
    static QSize sizeFor(const QString& text);

    explicit SmallButton(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace VeltraneOrlet
