#include "VeltraneOrlet/views/common/AppStyle.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/common/Tick.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolButton>

namespace VeltraneOrlet::AppStyle {
namespace {

// Room for the ring around a check box's label: beside the text, above and below it, and between
// the ring and the box.
constexpr int checkBoxRingRoom = 4, checkBoxRingRise = 1, checkBoxRingGap = 2;

class Style final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorItemViewItemCheck: {
            // Fusion's own box outline is a shade darker than the window colour, nearly invisible
            // on a dark card.
            const QStyle::State state = option->state;
            const Qt::CheckState check = state.testFlag(State_On)         ? Qt::Checked
                                         : state.testFlag(State_NoChange) ? Qt::PartiallyChecked
                                                                          : Qt::Unchecked;
            Tick::paint(painter, QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5), check, state.testFlag(State_Enabled));
            return;
        }
        case PE_FrameFocusRect: {
            // Fusion's frame is a faint tint of the highlight; like it, the ring shows only while
            // the keyboard moves the focus. A tool button is ringed whole, its menu's arrow with it.
            if (!option->state.testFlag(State_KeyboardFocusChange)) return;
            QRect ring = option->rect;
            if (qobject_cast<const QToolButton*>(widget) != nullptr) {
                ring = widget->rect();
            } else if (qobject_cast<const QCheckBox*>(widget) != nullptr) {
                ring = ring.adjusted(-checkBoxRingRoom, -checkBoxRingRise, checkBoxRingRoom, checkBoxRingRise)
                           .intersected(widget->rect());
            }
            FocusMark::paint(painter, QRectF(ring), Theme::accent());
            return;
        }
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    // A check box's label stands a little further from its box, and the check box is a little larger,
    // to make room for the ring around the label.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_CheckBoxLabelSpacing ? base + checkBoxRingRoom + checkBoxRingGap : base;
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
        return type == CT_CheckBox ? base + QSize(checkBoxRingRoom, 2 * checkBoxRingRise) : base;
    }
};

} // namespace

void start(Theme::Appearance appearance)
{
    // The application takes ownership of the new style; the proxy makes and owns the Fusion style
    // it wraps. The style goes first: the palette set after it stays.
    if (!dynamic_cast<Style*>(QApplication::style())) QApplication::setStyle(new Style(QStringLiteral("Fusion")));
    Theme::apply(appearance);
}

} // namespace VeltraneOrlet::AppStyle
