#pragma once

#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QString>
#include <QWidget>

#include <optional>

namespace VeltraneOrlet {

// One line of plain text cut with "…" where it does not fit (at the end, the start or the middle).
// Its tooltip is the whole text, escaped, while the line is cut. For record texts: nothing in the
// text is ever read as markup.
class ElidedLabel final : public QWidget {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, Qt::TextElideMode mode = Qt::ElideMiddle, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The line as it is drawn at the current width.
    QString shownText() const;
    bool isElided() const;

    void setAlignment(Qt::Alignment alignment);
    // The text's colour; without a tone, the palette's text colour.
    void setTone(std::optional<Theme::Tone> tone);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString oneLine() const;
    void updateTooltip();

    QString text_;
    Qt::TextElideMode mode_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    std::optional<Theme::Tone> tone_;
};

} // namespace VeltraneOrlet
