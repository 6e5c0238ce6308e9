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
};

// A label that shows its text as it stands, never as markup, so that record text (a name, a path,
// a reason) reads as the record has it.
QLabel* plainLabel(const QString& text, QWidget* parent, const LabelLook& look = {});

} // namespace VeltraneOrlet
