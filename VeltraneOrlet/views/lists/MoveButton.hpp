#pragma once

#include <QPushButton>

#include <cstddef>
#include <functional>
#include <vector>

namespace VeltraneOrlet {

class AppModel;
class TickableModel;

// "Move %1 to Trash…" with the number of ticks (see `handOver`), disabled while nothing is ticked.
// Return presses it from the button itself once it has the focus, and from each list of its screen:
// the clean-up screens' frame, which makes the button, has each list it is given press it
// (`RowView::pressOnReturn`).
class MoveButton final : public QPushButton {
    Q_OBJECT

public:
    explicit MoveButton(QWidget* parent);
};

// What a move button hands over.
struct HandOverFrom {
    // The lists whose ticks the button counts; it hands over those of the one shown.
    std::vector<TickableModel*> lists;
    // The list shown, when there are several.
    std::function<TickableModel&()> shown = {};
    // Whether the ticks stay once handed over; they are cleared otherwise, whatever the model did
    // with the items.
    bool keepsTicks = false;
};
// Makes `button` show the count of the shown list's ticks ("Move %1 to Trash…", disabled while
// there are none) and, when pressed, hand the ticked items to the model, in the model's order.
void handOver(QPushButton& button, AppModel& model, HandOverFrom from);

} // namespace VeltraneOrlet
