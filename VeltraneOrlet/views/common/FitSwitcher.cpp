/*
 * Keeps several child widgets and shows one of them over its whole area. choose() picks anew when
 * an alternative is added, on a resize and on a layout request, and records the pick in current_,
 * which stays -1 until there is an alternative. The size hints give a parent layout the range: the
 * first alternative's preferred size, down to the last one's minimum along a switching axis.
 */
#include "VeltraneOrlet/views/common/FitSwitcher.hpp"

#include <QEvent>

namespace VeltraneOrlet {

FitSwitcher::FitSwitcher(Qt::Orientations axes, QWidget* parent) : QWidget(parent), axes_(axes)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FitSwitcher::addAlternative(QWidget* alternative)
{
    alternative->setParent(this);
    alternative->hide();
    alternatives_.push_back(alternative);
    updateGeometry();
    choose();
}

QWidget* FitSwitcher::current() const { return current_ < 0 ? nullptr : alternatives_[std::size_t(current_)]; }

QSize FitSwitcher::sizeHint() const
{
    return alternatives_.empty() ? QSize(0, 0) : alternatives_.front()->sizeHint();
}

QSize FitSwitcher::minimumSizeHint() const
{
    // Along a switching axis the last alternative is the least it can take; across it, the first.
    if (alternatives_.empty()) return {0, 0};
    // A plain widget without a layout reports -1 by -1 as its minimum hint; expandedTo raises that
    // to 0.
    const QSize first = alternatives_.front()->minimumSizeHint().expandedTo(QSize(0, 0));
    const QSize last = alternatives_.back()->minimumSizeHint().expandedTo(QSize(0, 0));
    return {(axes_ & Qt::Horizontal) ? last.width() : first.width(),
            (axes_ & Qt::Vertical) ? last.height() : first.height()};
}

bool FitSwitcher::fits(const QWidget* alternative, QSize space) const
{
    const QSize wanted = alternative->sizeHint();
    if ((axes_ & Qt::Horizontal) && wanted.width() > space.width()) return false;
    if ((axes_ & Qt::Vertical) && wanted.height() > space.height()) return false;
    return true;
}

void FitSwitcher::choose()
{
    if (alternatives_.empty()) return;
    // The last one stands if the loop finds no fit. With preferred widths of 300, 200 and 80, a
    // width of 250 gives index 1, and a width of 50 gives index 2.
    int chosen = int(alternatives_.size()) - 1;
    for (int i = 0; i < int(alternatives_.size()); ++i)
        if (fits(alternatives_[std::size_t(i)], size())) {
            chosen = i;
            break;
        }
    for (int i = 0; i < int(alternatives_.size()); ++i) {
        QWidget* alternative = alternatives_[std::size_t(i)];
        if (i == chosen) {
            alternative->setGeometry(rect());
            alternative->show();
        } else {
            alternative->hide();
        }
    }
    current_ = chosen;
}

void FitSwitcher::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    choose();
}

bool FitSwitcher::event(QEvent* event)
{
    // An alternative whose preferred size changed may now fit, or no longer.
    if (event->type() == QEvent::LayoutRequest) choose();
    return QWidget::event(event);
}

} // namespace VeltraneOrlet
