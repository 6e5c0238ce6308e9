#pragma once

#include <QPushButton>

#include <cstddef>

namespace VeltraneOrlet {

class AppModel;
class TickableModel;

// "Move %1 to Trash…" with the number of ticks, disabled while nothing is ticked. Return presses
// it from its list, and from the button itself once it has the focus.
class MoveButton final : public QPushButton {
    Q_OBJECT

public:
    explicit MoveButton(QWidget* parent);
    void setCount(std::size_t count);
};

// Hands the list's ticked items to the model, in the model's order, then clears the ticks,
// whatever the model did with them.
void handOver(TickableModel& list, AppModel& model);
// A move button that counts the list's ticks and hands them over.
MoveButton* handOverButton(TickableModel& list, AppModel& model, QWidget* parent);

} // namespace VeltraneOrlet
