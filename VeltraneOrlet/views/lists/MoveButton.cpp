#include "VeltraneOrlet/views/lists/MoveButton.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/lists/TickableModel.hpp"

namespace VeltraneOrlet {

MoveButton::MoveButton(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("moveButton"));
    setAutoDefault(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCount(0);
}

void MoveButton::setCount(std::size_t count)
{
    setText(Text::counted(Texts::moveCountToTrash, static_cast<long long>(count)));
    setEnabled(count > 0);
}

void handOver(TickableModel& list, AppModel& model)
{
    model.requestTrash(list.tickedItems());
    list.clearTicks();
}

MoveButton* handOverButton(TickableModel& list, AppModel& model, QWidget* parent)
{
    auto* button = new MoveButton(parent);
    button->setCount(list.ticks().size());
    QObject::connect(&list, &TickableModel::ticksChanged, button, [button, &list] { button->setCount(list.ticks().size()); });
    QObject::connect(button, &QPushButton::clicked, &list, [&list, &model] { handOver(list, model); });
    return button;
}

} // namespace VeltraneOrlet
