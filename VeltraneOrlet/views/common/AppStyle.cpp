#include "VeltraneOrlet/views/common/AppStyle.hpp"

#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/common/Tick.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolButton>

namespace VeltraneOrlet::AppStyle {
namespace {

// Room for the ring around a check box's label: beside the text, above and below it, and between
// the ring and the box.
constexpr int checkBoxRingRoom = 4, checkBoxRingRise = 1, checkBoxRingGap = 2;

// Between a field's text and the ring on its edge, beside the style's own margin.
constexpr int lineEditTextRoom = 2;

// The corners of Fusion's buttons, choices and fields.
constexpr qreal fusionRadius = 2;

const QPoint ringOffset(FocusMark::ringRoom, FocusMark::ringRoom);

// A control's body inside the ring's room, drawn from its own origin: Fusion and the common style
// place some parts (a menu button's arrow) by the height of the rect they are given alone.
QRect bodyRect(const QRect& whole)
{
    return QRect(QPoint(0, 0), whole.marginsRemoved(FocusMark::ringMargins).size());
}

// The ring on the edge of a field, its corners bent with the field's.
void paintEdgeRing(QPainter* painter, const QRect& rect)
{
    FocusMark::paint(painter, QRectF(rect), Theme::accent(), fusionRadius + 1);
}

// A control drawn whole for a widget of type T: its room for the ring is the style's to keep. A
// button a list paints into a row is drawn for the list, and a part drawn for a smaller rect is
// the style's own drawing of the body.
template <typename T>
bool wholeControl(const QStyleOption* option, const QWidget* widget)
{
    return qobject_cast<const T*>(widget) != nullptr && option->rect == widget->rect();
}

// Draws a control whole: `draw` draws its body inside the ring's room without the style's own mark
// of the focus (an outline in the highlight, as the default button has), then comes the ring
// while the keyboard holds the control.
template <typename Option, typename Draw>
void drawRinged(const Option& whole, QPainter* painter, Draw draw)
{
    Option body(whole);
    body.rect = bodyRect(whole.rect);
    body.state &= ~QStyle::State_HasFocus;
    painter->save();
    painter->translate(ringOffset);
    draw(body);
    painter->restore();
    if (FocusMark::ringShown(whole)) FocusMark::paintRing(painter, QRectF(whole.rect), fusionRadius);
}

// A field that one types into shows its ring whenever it has the focus, as the style marks it;
// one that only shows a text, while the keyboard is in use.
bool fieldRinged(const QStyleOption* option, const QLineEdit* field)
{
    if (field == nullptr || !option->state.testFlag(QStyle::State_HasFocus)) return false;
    return !field->isReadOnly() || option->state.testFlag(QStyle::State_KeyboardFocusChange);
}

// A text the keyboard moves in: a text field that is no list, or a label whose text it selects.
bool textTakesKeyboard(const QWidget* widget)
{
    if (qobject_cast<const QTextEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr)
        return true;
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label != nullptr && (label->textInteractionFlags() & (Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByKeyboard));
}

// The menu bar holds the keyboard with no menu open (after Alt alone, or Escape out of a menu
// opened from it), and `title` is the one its keys are on: Left and Right move on from it, Down
// opens its menu, Escape gives the keyboard back.
bool keyboardOnTitle(const QStyleOptionMenuItem& title, const QWidget* menuBar)
{
    return title.state.testFlag(QStyle::State_Selected) && !title.state.testFlag(QStyle::State_Sunken) &&
           menuBar != nullptr && menuBar->hasFocus();
}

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
        case PE_FrameLineEdit:
            if (fieldRinged(option, qobject_cast<const QLineEdit*>(widget))) {
                // The ring stands on the field's edge, in place of the style's faint outline.
                QStyleOptionFrame plain;
                if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) plain = *frame;
                else plain.QStyleOption::operator=(*option);
                plain.state &= ~State_HasFocus;
                QProxyStyle::drawPrimitive(element, &plain, painter, widget);
                paintEdgeRing(painter, option->rect);
                return;
            }
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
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

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element == CE_PushButton && button != nullptr && wholeControl<QPushButton>(option, widget)) {
            drawRinged(*button, painter,
                       [&](const QStyleOptionButton& body) { QProxyStyle::drawControl(element, &body, painter, widget); });
            return;
        }
        const auto* title = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && title != nullptr && keyboardOnTitle(*title, widget)) {
            // Fusion draws only the title whose menu is open: the one the keyboard is on is drawn
            // as that one, as desktop menu bars show it.
            QStyleOptionMenuItem open(*title);
            open.state |= State_Sunken;
            QProxyStyle::drawControl(element, &open, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
        // A text field's or a selectable label's frame carries the ring round its text.
        if (element == CE_ShapedFrame && FocusMark::ringShown(*option) && textTakesKeyboard(widget))
            paintEdgeRing(painter, widget->rect());
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (control == CC_ComboBox && combo != nullptr && wholeControl<QComboBox>(option, widget)) {
            drawRinged(*combo, painter, [&](const QStyleOptionComboBox& body) {
                QProxyStyle::drawComplexControl(control, &body, painter, widget);
            });
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (control == CC_ComboBox && combo != nullptr && wholeControl<QComboBox>(option, widget)) {
            QStyleOptionComboBox body(*combo);
            body.rect = bodyRect(combo->rect);
            return QProxyStyle::subControlRect(control, &body, part, widget).translated(ringOffset);
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    // A field's text keeps clear of the ring that stands on its edge.
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        const QRect base = QProxyStyle::subElementRect(element, option, widget);
        if (element == SE_LineEditContents && qobject_cast<const QLineEdit*>(widget) != nullptr)
            return base.adjusted(lineEditTextRoom, 0, -lineEditTextRoom, 0);
        return base;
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
        switch (type) {
        case CT_CheckBox:
            return base + QSize(checkBoxRingRoom, 2 * checkBoxRingRise);
        case CT_PushButton:
            // Buttons and choices keep the ring's room around their bodies.
            return qobject_cast<const QPushButton*>(widget) != nullptr ? base.grownBy(FocusMark::ringMargins) : base;
        case CT_ComboBox:
            return qobject_cast<const QComboBox*>(widget) != nullptr ? base.grownBy(FocusMark::ringMargins) : base;
        default:
            return base;
        }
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
