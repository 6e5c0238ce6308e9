/*
 * Ties a push button to one or more lists: a change of ticks in a bound list counts the ticks of
 * the list now shown again, and a click passes that list's ticked items to the model.
 */
#include "VeltraneOrlet/views/lists/MoveButton.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/lists/TickableModel.hpp"

namespace VeltraneOrlet {
namespace {

void showCount(QPushButton& button, std::size_t count)
{
    button.setText(Text::counted(Texts::moveCountToTrash, static_cast<long long>(count)));
    button.setEnabled(count > 0);
}

} // namespace

MoveButton::MoveButton(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("moveButton"));
    setAutoDefault(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    showCount(*this, 0);
}

void handOver(QPushButton& button, AppModel& model, HandOverFrom from)
{
    // Without a callback the first list stands for the one shown, so `lists` must then hold at
    // least one.
    if (!from.shown) from.shown = [only = from.lists.front()]() -> TickableModel& { return *only; };
    const auto count = [&button, shown = from.shown] { showCount(button, shown().ticks().size()); };
    count();
    for (TickableModel* list : from.lists) QObject::connect(list, &TickableModel::ticksChanged, &button, count);
    QObject::connect(&button, &QPushButton::clicked, &button, [&model, shown = from.shown, keeps = from.keepsTicks] {
        TickableModel& list = shown();
        // The items are read before the ticks go, since they are found by their ticks.
        model.requestTrash(list.tickedItems());
        if (!keeps) list.clearTicks();
    });
}

} // namespace VeltraneOrlet
