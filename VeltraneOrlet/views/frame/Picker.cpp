/*
 * Translates between the positions of a combo box and the numbers they stand for: item i of the
 * combo is `choices_[i]`, so a change of index goes out as a value, and a value to show is looked
 * up as an index.
 */
#include "VeltraneOrlet/views/frame/Picker.hpp"

#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace VeltraneOrlet {

Picker::Picker(const char* title, std::vector<Choice> choices, QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), combo_(new QComboBox(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* label = plainLabel(Text::of(title), this);
    label->setBuddy(combo_);
    layout->addWidget(label);
    layout->addWidget(combo_, 1); // a picker given a width gives the rest to its choices
    // Filled before the connection below, since the first item added becomes current and would
    // otherwise go out as a pick.
    for (const Choice& choice : choices_) combo_->addItem(Text::of(choice.label));
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(choices_.size())) emit picked(choices_[static_cast<std::size_t>(index)].value);
    });
}

void Picker::showValue(double value)
{
    int index = -1;
    // The comparison is exact, so a value computed slightly off matches nothing and clears the
    // combo; among equal values the last wins.
    for (std::size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i].value == value) index = static_cast<int>(i);
    const QSignalBlocker quiet(combo_);
    combo_->setCurrentIndex(index);
}

} // namespace VeltraneOrlet
