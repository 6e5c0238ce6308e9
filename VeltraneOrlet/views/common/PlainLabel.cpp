/*
 * Creates labels with optional looks; fields left unset keep QLabel's defaults.
 */
#include "VeltraneOrlet/views/common/PlainLabel.hpp"

#include <QLabel>

namespace VeltraneOrlet {

QLabel* plainLabel(const QString& text, QWidget* parent, const LabelLook& look)
{
    auto* label = new QLabel(text, parent);
    // QLabel's default format guesses from the content whether a text is rich, so it is fixed
    // here.
    label->setTextFormat(Qt::PlainText);
    if (look.font) label->setFont(*look.font);
    if (look.tone) Theme::setTone(label, *look.tone);
    if (look.wraps) label->setWordWrap(true);
    if (look.alignment) label->setAlignment(*look.alignment);
    return label;
}

QLabel* pictureLabel(QWidget* parent) { return new QLabel(parent); }

} // namespace VeltraneOrlet
