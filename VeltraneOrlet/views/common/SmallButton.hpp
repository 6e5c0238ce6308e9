#pragma once

#include <QFont>
#include <QPushButton>
#include <QSize>
#include <QString>

namespace VeltraneOrlet {

// The small push button: the callout font, 10 pixels either side of its text, as high as its line
// and 8 pixels more. Lists that draw a button into a row draw it to the same measure.
class SmallButton final : public QPushButton {
    Q_OBJECT

public:
    static QFont font();
    // The size of a small button showing `text` (a "&&" counts as one "&").
    static QSize sizeFor(const QString& text);

    explicit SmallButton(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace VeltraneOrlet
