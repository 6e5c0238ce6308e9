#pragma once

#include <QPushButton>
#include <QString>

namespace VeltraneOrlet {

// A push button whose text is cut at its end ("Quit Sketchpad Pro…") where it is given less room
// than the text needs, down to the text's first word and "…". It asks for the whole text's room;
// the whole text is its accessible name, and its tooltip while it is cut. The text is plain: an
// "&" shows as it is.
class ElidedButton final : public QPushButton {
    Q_OBJECT

public:
    explicit ElidedButton(QWidget* parent = nullptr);

    void setWholeText(const QString& text);
    const QString& wholeText() const { return whole_; }
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The button's size around `text` on one line.
    QSize sizeFor(const QString& text) const;
    void elide();

    QString whole_;
};

} // namespace VeltraneOrlet
