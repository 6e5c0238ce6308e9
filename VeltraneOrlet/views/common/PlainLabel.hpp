#pragma once

#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace VeltraneOrlet {

// How a plain label looks where it differs from the page's text.
struct LabelLook {
    std::optional<QFont> font = std::nullopt;
    std::optional<Theme::Tone> tone = std::nullopt;
    // Broken into lines at the label's width rather than kept on one.
    bool wraps = false;
    // Where the text sits in the label, when not at the start and centred across.
    std::optional<Qt::Alignment> alignment = std::nullopt;
};

// A label that shows its text as it stands, never as markup, so that record text (a name, a path,
// a reason) reads as the record has it. Every label of the windows that shows a text is one.
QLabel* plainLabel(const QString& text, QWidget* parent, const LabelLook& look = {});

// A label that shows a picture (a symbol, an icon) and no text.
QLabel* pictureLabel(QWidget* parent);

} // namespace VeltraneOrlet
