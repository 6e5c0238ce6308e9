#pragma once

#include <QWidget>

#include <vector>

class QComboBox;

namespace VeltraneOrlet {

// A titled choice among fixed values, bound by its owner to a value of the model.
class Picker final : public QWidget {
    Q_OBJECT

public:
    struct Choice {
        const char* label; // a fixed text
        double value;
    };

    Picker(const char* title, std::vector<Choice> choices, QWidget* parent);

    QComboBox* combo() const { return combo_; }
    // Shows the choice of `value` without telling anyone; none when no choice has it.
    void showValue(double value);

signals:
    // The user picked a choice.
    void picked(double value);

private:
    std::vector<Choice> choices_;
    QComboBox* combo_;
};

} // namespace VeltraneOrlet
